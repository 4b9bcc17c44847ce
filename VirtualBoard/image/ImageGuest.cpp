#include "image/ImageGuest.h"

#include "MemoryMap.h"
#include "PeImage.h"
#include "firmware-volume/FirmwareVolumeReader.h"
#include "firmware-volume/ModuleVolume.h"
#include "image/EmulatedSites.h"
#include "image/WideAccessSites.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vboard {
namespace {

// Filled into the stack before the guest runs, so the deepest word it ever wrote shows.
constexpr uint32_t STACK_PAINT = 0x5A5A5A5A;
// Kept free at the top of the stack: a board service reads eight argument words above its
// return address, which must lie in the stack even for a call from the outermost guest frame.
constexpr uint32_t STACK_TOP_RESERVE = 32;
// Fills the board-services region: executing anywhere but at an entry raises a breakpoint.
constexpr uint8_t OPCODE_INT3 = 0xCC;

constexpr std::array<uc_x86_reg, 10> SAVED_REGISTERS = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EIP, UC_X86_REG_EFLAGS};

} // namespace

// One board call into the guest: the caller's registers come back when it ends, however it
// ends, so a service that called into the guest returns to its own caller's state.
class ImageGuest::CallFrame {
public:
    CallFrame(ImageGuest& guest, uint32_t function) : guest_(guest) {
        for (size_t i = 0; i < SAVED_REGISTERS.size(); ++i) {
            saved_[i] = guest_.engine_.Read(SAVED_REGISTERS[i]);
        }
        guest_.counter_.Enter(function);
        ++guest_.depth_;
    }
    ~CallFrame() {
        --guest_.depth_;
        guest_.counter_.Leave();
        for (size_t i = 0; i < SAVED_REGISTERS.size(); ++i) {
            uc_reg_write(guest_.engine_.get(), SAVED_REGISTERS[i], &saved_[i]);
        }
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

private:
    ImageGuest& guest_;
    std::array<uint32_t, SAVED_REGISTERS.size()> saved_{};
};

ImageGuest::ImageGuest(Bus& bus, XipImage image, LinkerMap map, const ImageGuestOptions& options)
    : options_(options), image_(std::move(image)), map_(std::move(map)),
      services_(options.servicesBase, options.servicesSize), memory_(engine_.get()),
      fence_(engine_.get()),
      names_(map_, image_.base, static_cast<uint32_t>(image_.bytes.size()), services_),
      counter_(engine_, fence_, names_, options.instructionBudget, bus.trace()),
      bridge_(engine_, bus, fence_, memory_, counter_, names_),
      faults_(engine_, fence_, memory_, names_, bridge_) {
    const GuestRegion& flash =
        memory_.MapHost("module flash", RegionKind::Flash, image_.base,
                        static_cast<uint32_t>(image_.bytes.size()), UC_PROT_READ | UC_PROT_EXEC);
    std::memcpy(flash.host + (image_.base - flash.pageBase), image_.bytes.data(),
                image_.bytes.size());
    const GuestRegion& code =
        memory_.MapHost("board services", RegionKind::Services, options_.servicesBase,
                        options_.servicesSize, UC_PROT_READ | UC_PROT_EXEC);
    std::memset(code.host, OPCODE_INT3, code.pageEnd - code.pageBase);
    for (const CodeRange& range : image_.code) {
        bridge_.AnswerAt(FindEmulatedSites(image_.BytesOf(range), range.address));
        bridge_.AnnounceAt(FindWideAccessSites(image_.BytesOf(range), range.address));
    }
    bridge_.NoteReadCallers(map_);
    bridge_.MapDecodedRanges();
    CheckUnicorn(uc_ctl_exits_enable(engine_.get()), "enabling emulator exits");
    const std::vector<uint64_t> exits = services_.Exits();
    CheckUnicorn(uc_ctl_set_exits(engine_.get(), exits.data(), exits.size()),
                 "setting the emulator exits");
    uc_context* context = nullptr;
    CheckUnicorn(uc_context_alloc(engine_.get(), &context), "allocating a processor context");
    built_.reset(context);
    CheckUnicorn(uc_context_save(engine_.get(), built_.get()), "saving the processor context");
}

bool ImageGuest::Restart(Bus& bus) {
    if (!bridge_.MapsAsBuiltOn(bus)) {
        return false;
    }
    CheckUnicorn(uc_context_restore(engine_.get(), built_.get()),
                 "restoring the processor context");
    services_.Clear();
    const std::vector<uint64_t> exits = services_.Exits();
    CheckUnicorn(uc_ctl_set_exits(engine_.get(), exits.data(), exits.size()),
                 "setting the emulator exits");
    // An entry's translation holds whether it was an exit. RAM is mapped without execute
    // permission, so no code was ever translated there.
    engine_.ForgetCode(options_.servicesBase,
                       uint64_t{options_.servicesBase} + options_.servicesSize);
    for (RamRegion& ram : ram_) {
        ram.current = false;
    }
    // Flash a boot maps holds that boot's contents and may differ in size: it is mapped anew.
    for (const GuestRegion* region : flash_) {
        memory_.Release(*region);
    }
    flash_.clear();
    bridge_.MoveTo(bus);
    counter_.Restart(bus.trace());
    return true;
}

void ImageGuest::Fill(const GuestRegion& region) const {
    if (&region == stack_) {
        std::fill_n(reinterpret_cast<uint32_t*>(region.host), region.size / 4, STACK_PAINT);
    } else {
        std::memset(region.host, 0, region.pageEnd - region.pageBase);
    }
}

uint32_t ImageGuest::MapRam(std::string_view name, uint32_t preferredBase, uint32_t size) {
    const auto earlier =
        std::ranges::find_if(ram_, [&](const RamRegion& ram) { return ram.region->name == name; });
    if (earlier != ram_.end()) {
        if (earlier->current || earlier->region->base != preferredBase ||
            earlier->region->size != size) {
            throw std::logic_error("guest RAM region '" + std::string(name) +
                                   "' is mapped already");
        }
        earlier->current = true;
        Fill(*earlier->region);
        return preferredBase;
    }
    const bool isStack = name == CAR_STACK_REGION;
    if (isStack && stack_ != nullptr) {
        throw std::logic_error("the guest stack is mapped already");
    }
    const GuestRegion& region = memory_.MapHost(std::string(name), RegionKind::Ram, preferredBase,
                                                size, UC_PROT_READ | UC_PROT_WRITE);
    if (isStack) {
        if (region.base != region.pageBase || region.size % GUEST_PAGE_SIZE != 0 ||
            region.base < options_.stackGuardSize) {
            throw std::logic_error("the guest stack must be whole pages above its guard");
        }
        const GuestRegion& guard = memory_.Reserve(
            "stack guard", region.base - options_.stackGuardSize, options_.stackGuardSize);
        faults_.WatchStack(region, guard);
        stack_ = &region;
        Fill(region);
    }
    ram_.push_back({&region, true});
    return region.base;
}

// Mapped as read-only RAM rather than as the module's flash, so that a write to it is reported
// by the region's name.
uint32_t ImageGuest::MapFlash(std::string_view name, uint32_t top, std::span<const uint8_t> bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    const uint32_t base = top - size;
    const GuestRegion& region =
        memory_.MapHost(std::string(name), RegionKind::Ram, base, size, UC_PROT_READ);
    std::memcpy(region.host + (base - region.pageBase), bytes.data(), size);
    const GuestRegion& end = memory_.Reserve(
        std::string(name) + " end", static_cast<uint32_t>(region.pageEnd), GUEST_PAGE_SIZE);
    flash_.push_back(&region);
    flash_.push_back(&end);
    return base;
}

std::span<std::byte> ImageGuest::Bytes(uint32_t address, uint32_t length) {
    return memory_.Bytes(address, length);
}

uint32_t ImageGuest::AddServiceEntry(std::string name, ServiceHandler handler, ServiceKind kind) {
    const bool leaf = kind == ServiceKind::Leaf;
    const uint32_t entry = services_.Add(std::move(name), std::move(handler), leaf);
    const auto hook = leafHooks_.find(entry);
    if (leaf) {
        if (hook == leafHooks_.end()) {
            leafHooks_.emplace(entry, engine_.AddHook(UC_HOOK_CODE, &ImageGuest::OnLeafService,
                                                      this, entry, entry));
        }
        return entry;
    }
    if (hook != leafHooks_.end()) {
        engine_.RemoveHook(hook->second);
        leafHooks_.erase(hook);
    }
    const std::vector<uint64_t> exits = services_.Exits();
    CheckUnicorn(uc_ctl_set_exits(engine_.get(), exits.data(), exits.size()),
                 "setting the emulator exits");
    return entry;
}

// The hook of an entry that an earlier boot of a restarted guest had but this one has not is left
// alone: the breakpoint there faults as at any other address in the region.
void ImageGuest::OnLeafService(uc_engine*, uint64_t address, uint32_t, void* self) {
    auto& guest = *static_cast<ImageGuest*>(self);
    guest.fence_.Run([&] {
        const BoardService* service = guest.services_.Find(static_cast<uint32_t>(address));
        if (service == nullptr) {
            return;
        }
        guest.engine_.Write(UC_X86_REG_EIP, guest.Serve(*service));
        guest.counter_.Redirected();
    });
}

std::string ImageGuest::ModuleFunctionAt(uint32_t address) const {
    return names_.ModuleFunctionAt(address);
}

void ImageGuest::SetIdtr(uint16_t limit, uint32_t base) {
    uc_x86_mmr idtr{0, base, limit, 0};
    CheckUnicorn(uc_reg_write(engine_.get(), UC_X86_REG_IDTR, &idtr), "setting the IDTR");
}

GuestStats ImageGuest::Stats() const {
    GuestStats stats;
    stats.imageBase = image_.base;
    stats.instructions = counter_.Instructions();
    if (stack_ != nullptr) {
        const auto* words = reinterpret_cast<const uint32_t*>(stack_->host);
        const auto* deepest = std::find_if(words, words + stack_->size / 4,
                                           [](uint32_t word) { return word != STACK_PAINT; });
        stats.stackPeakBytes =
            static_cast<uint32_t>(stack_->size - static_cast<uint32_t>(deepest - words) * 4);
    }
    return stats;
}

uint32_t ImageGuest::StackTop() const {
    return stack_->base + stack_->size - STACK_TOP_RESERVE;
}

// RAM that an earlier boot mapped and this one has not mapped again (yet) must not be seen by the
// guest: on a new guest it would not be there. It is unmapped, and a later MapRam maps it afresh.
// The stack is mapped before any call, so it is never stale here.
void ImageGuest::ReleaseStaleRam() {
    std::erase_if(ram_, [&](const RamRegion& ram) {
        if (ram.current) {
            return false;
        }
        memory_.Release(*ram.region);
        return true;
    });
}

uint64_t ImageGuest::Call(uint32_t function, std::span<const uint32_t> args) {
    if (fence_.InsideHook()) {
        throw std::logic_error("a guest call from inside an emulator hook");
    }
    if (stack_ == nullptr) {
        throw std::logic_error("a guest call before the guest stack (" +
                               std::string(CAR_STACK_REGION) + ") is mapped");
    }
    ReleaseStaleRam();
    const uint32_t caller = depth_ > 0 ? engine_.Read(UC_X86_REG_EIP) : function;
    CallFrame frame(*this, function);
    const uint32_t top = depth_ > 1 ? engine_.Read(UC_X86_REG_ESP) : StackTop();
    const uint64_t bytes = 4 * (uint64_t{args.size()} + 1);
    if (top < stack_->base + bytes || top > stack_->base + stack_->size) {
        throw names_.Defect("stack overflow: no room on the guest stack for a call of " +
                                names_.Describe(function),
                            caller);
    }
    const uint32_t esp = static_cast<uint32_t>(top - bytes);
    auto words = memory_.Bytes(esp, static_cast<uint32_t>(bytes));
    const uint32_t sentinel = services_.Sentinel();
    std::memcpy(words.data(), &sentinel, 4);
    if (!args.empty()) { // an empty span's data may be null, which memcpy must never get
        std::memcpy(words.data() + 4, args.data(), args.size_bytes());
    }
    engine_.Write(UC_X86_REG_ESP, esp);
    Run(function);
    return uint64_t{engine_.Read(UC_X86_REG_EDX)} << 32 | engine_.Read(UC_X86_REG_EAX);
}

void ImageGuest::Run(uint32_t eip) {
    for (;;) {
        const uc_err error = uc_emu_start(engine_.get(), eip, 0, 0, 0);
        fence_.RethrowParked();
        eip = engine_.Read(UC_X86_REG_EIP);
        if (error != UC_ERR_OK) {
            throw faults_.Unexplained(error, eip);
        }
        if (eip == services_.Sentinel()) {
            return;
        }
        const BoardService* service = services_.Find(eip);
        if (service == nullptr) {
            throw faults_.Unexplained(error, eip);
        }
        eip = Serve(*service);
    }
}

uint32_t ImageGuest::Serve(const BoardService& service) {
    const uint32_t esp = engine_.Read(UC_X86_REG_ESP);
    // The return address and the eight words above it; words past the stack read as zero.
    std::array<uint32_t, 9> words{};
    for (size_t i = 0; i < words.size(); ++i) {
        const uint64_t at = uint64_t{esp} + 4 * i;
        if (const GuestRegion* region = memory_.Find(at, 4); region && region->host) {
            std::memcpy(&words[i], region->host + (at - region->pageBase), 4);
        }
    }
    const uint64_t result = service.handler(ServiceArgs(words.data() + 1, 8));
    engine_.Write(UC_X86_REG_EAX, static_cast<uint32_t>(result));
    engine_.Write(UC_X86_REG_EDX, static_cast<uint32_t>(result >> 32));
    engine_.Write(UC_X86_REG_ESP, esp + 4);
    return words[0];
}

std::unique_ptr<Guest> MakeImageGuest(Bus& bus, const std::string& xipImagePath, uint32_t base,
                                      const std::string& mapPath,
                                      const ImageGuestOptions& options) {
    return std::make_unique<ImageGuest>(bus, LoadXipImage(xipImagePath, base),
                                        LinkerMap::Load(mapPath, base), options);
}

namespace {

std::unique_ptr<ImageGuest> NewModuleImageGuest(Bus& bus, const std::string& imageDir,
                                                uint32_t base, const ImageGuestOptions& options) {
    char copy[32];
    std::snprintf(copy, sizeof copy, "/BoardInitPei-%08X.efi", base);
    return std::make_unique<ImageGuest>(bus, LoadXipImage(imageDir + copy, base),
                                        LinkerMap::Load(imageDir + "/BoardInitPei.map", base),
                                        options);
}

} // namespace

std::unique_ptr<Guest> MakeModuleImageGuest(Bus& bus, const std::string& imageDir, uint32_t base,
                                            const ImageGuestOptions& options) {
    return NewModuleImageGuest(bus, imageDir, base, options);
}

ModuleImageGuests::ModuleImageGuests(std::string imageDir, const ImageGuestOptions& options)
    : imageDir_(std::move(imageDir)), options_(options) {}

ModuleImageGuests::~ModuleImageGuests() = default;

Guest& ModuleImageGuests::For(Bus& bus, uint32_t base) {
    std::unique_ptr<ImageGuest>& guest = guests_[base];
    if (guest != nullptr && guest->Restart(bus)) {
        ++restarts_;
        return *guest;
    }
    guest.reset();
    guest = NewModuleImageGuest(bus, imageDir_, base, options_);
    return *guest;
}

namespace {

// What a reader of the volume finds wrong with it, as `fv list` lists it: why the foundation may
// have found nothing. Empty when nothing is wrong.
std::string VolumeFaults(std::span<const uint8_t> volume) {
    try {
        std::string faults;
        for (const std::string& fault : ReadFirmwareVolume(volume).faults) {
            faults += (faults.empty() ? " (" : "; ") + fault;
        }
        return faults.empty() ? faults : faults + ")";
    } catch (const VolumeFormatError& error) {
        return std::string(" (not a firmware volume: ") + error.what() + ")";
    }
}

} // namespace

std::unique_ptr<Guest> MakeVolumeImageGuest(Bus& bus, const std::string& volumePath,
                                            const std::string& imageDir, uint32_t base,
                                            const ImageGuestOptions& options) {
    const std::vector<uint8_t> volume = pe::ReadFileBytes(volumePath);
    for (PlacedImage& placed : FindPeimImages(volume, MODULE_VOLUME_BASE)) {
        if (placed.address == base) {
            return std::make_unique<ImageGuest>(
                bus, LoadXipImage(std::move(placed.image), volumePath, base),
                LinkerMap::Load(imageDir + "/BoardInitPei.map", base), options);
        }
    }
    throw std::runtime_error(volumePath + ": no PEIM file's PE32 image lies at " + pe::Hex(base) +
                             " with the volume at " + pe::Hex(MODULE_VOLUME_BASE) +
                             " among the files the foundation finds" + VolumeFaults(volume));
}

} // namespace vboard
