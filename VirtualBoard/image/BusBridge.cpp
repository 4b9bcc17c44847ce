/*
 * Turns the guest's port I/O, CPUID, device memory accesses and board-answered instructions into
 * calls on the current bus. Emulator callbacks are static and find their bridge through the user
 * pointer, either directly or in a small record naming the bridge and the site or run.
 * MapDecodedRanges must come before the first MapDecodedRangeAt, because it sets the baseline that
 * MapsAsBuiltOn compares and MoveTo restores. A 64-bit access flows from OnWideAccess, which fills
 * wide_, into the DeviceRead or DeviceWrite calls that use it up. The records live in deques
 * because the emulator keeps raw pointers to them.
 */
#include "image/BusBridge.h"

#include <stdexcept>
#include <string_view>

namespace vboard {
namespace {

constexpr uint32_t EFLAGS_CARRY = 1u << 0;
constexpr uint32_t EFLAGS_PARITY = 1u << 2;
constexpr uint32_t EFLAGS_ADJUST = 1u << 4;
constexpr uint32_t EFLAGS_ZERO = 1u << 6;
constexpr uint32_t EFLAGS_SIGN = 1u << 7;
constexpr uint32_t EFLAGS_OVERFLOW = 1u << 11;

bool IsAccessSize(int size) {
    return size == 1 || size == 2 || size == 4 || size == 8;
}

// The module's read primitives (core/HwAccess.h), by their names in the linker map.
constexpr std::string_view READ_PRIMITIVES[] = {
    "IoRead8", "IoRead16", "IoRead32", "MmioRead8", "MmioRead16", "MmioRead32", "MmioRead64"};

} // namespace

// The hooks keep `this`, so the bridge must stay at its address while the engine can run them.
// They look up bus_ on each call, which is why MoveTo can swap the bus without registering them
// again.
BusBridge::BusBridge(Unicorn& engine, Bus& bus, HookFence& fence, GuestMemory& memory,
                     ExecutionCounter& counter, const CodeNames& names)
    : engine_(engine), bus_(&bus), fence_(fence), memory_(memory), counter_(counter),
      names_(names) {
    engine_.AddInstructionHook(UC_X86_INS_IN, &BusBridge::OnIn, this);
    engine_.AddInstructionHook(UC_X86_INS_OUT, &BusBridge::OnOut, this);
    engine_.AddInstructionHook(UC_X86_INS_CPUID, &BusBridge::OnCpuid, this);
}

void BusBridge::MapDecodedRanges() {
    builtRanges_ = bus_->DecodedMemoryRanges();
    for (const MemoryRange& range : builtRanges_) {
        MapDevicePages(range.base, range.size);
    }
    // Marks the border in runs_: with 3 runs here and 2 added later by MapDecodedRangeAt, MoveTo
    // removes the last 2.
    builtRuns_ = runs_.size();
}

bool BusBridge::MapsAsBuiltOn(const Bus& bus) const {
    return bus.DecodedMemoryRanges() == builtRanges_;
}

// The check comes before any change, so a refused move leaves the bridge on its old bus with all
// its mappings.
void BusBridge::MoveTo(Bus& bus) {
    if (!MapsAsBuiltOn(bus)) {
        throw std::logic_error("the bus decodes other memory than the one the bridge was built on");
    }
    while (runs_.size() > builtRuns_) {
        // Pages are released before their record is popped, since the device callbacks hold a
        // pointer to it. Popping at the back of a deque leaves the addresses of the remaining
        // records valid.
        memory_.ReleaseDevicePages(runs_.back().base);
        runs_.pop_back();
    }
    bus_ = &bus;
    // An access half done on the old bus must not be continued with its bytes on the new one.
    wide_ = {};
}

bool BusBridge::MapDecodedRangeAt(uint64_t address) {
    for (const MemoryRange& range : bus_->DecodedMemoryRanges()) {
        // Comparing the offset with the size avoids the sum of base and size, which in 32 bits
        // would be 0 for a range ending at 4 GiB.
        if (address >= range.base && address - range.base < range.size) {
            MapDevicePages(range.base, range.size);
            // Only free pages are mapped, so the address may still belong to other memory.
            // Returning false then reports the fault instead of retrying it without end.
            return IsDevicePage(address);
        }
    }
    // Device memory that no model decodes still answers, with all ones: its page goes to the
    // bus, which marks the access unclaimed just as the host build sees it.
    if (address >= DEVICE_MEMORY_BASE) {
        // Rounds down to the page start: with 0x1000-byte pages, 0xFED01234 maps the page at
        // 0xFED01000.
        MapDevicePages(static_cast<uint32_t>(address) & ~(GUEST_PAGE_SIZE - 1), GUEST_PAGE_SIZE);
        return IsDevicePage(address);
    }
    return false;
}

void BusBridge::CheckAccessSize(uint64_t address, int size) const {
    if (!IsAccessSize(size)) {
        throw names_.Defect("a " + std::to_string(size) + "-byte access to device memory at " +
                                HexAddress(static_cast<uint32_t>(address)),
                            engine_.Read(UC_X86_REG_EIP));
    }
}

bool BusBridge::IsDevicePage(uint64_t address) const {
    const GuestRegion* region = memory_.Find(address);
    return region != nullptr && region->kind == RegionKind::Device;
}

// One range can yield several runs where some of its pages are already taken. Each run has its own
// record because the emulator passes callbacks an offset from the start of the run, not a guest
// address.
void BusBridge::MapDevicePages(uint32_t base, uint32_t size) {
    for (const auto& [runBase, runSize] : memory_.ClaimDevicePages(base, size)) {
        DeviceRun& run = runs_.emplace_back(DeviceRun{this, runBase});
        CheckUnicorn(uc_mmio_map(engine_.get(), runBase, runSize, &BusBridge::OnDeviceRead, &run,
                                 &BusBridge::OnDeviceWrite, &run),
                     "mapping device memory");
    }
}

uint32_t BusBridge::OnIn(uc_engine*, uint32_t port, int size, void* self) {
    auto& bridge = *static_cast<BusBridge*>(self);
    return bridge.fence_.Run(
        [&] { return bridge.bus_->IoRead(static_cast<uint16_t>(port), 8 * size); }, ~0u);
}

void BusBridge::OnOut(uc_engine*, uint32_t port, int size, uint32_t value, void* self) {
    auto& bridge = *static_cast<BusBridge*>(self);
    bridge.fence_.Run([&] {
        // Bits above the operand are dropped: a 1-byte OUT with value 0x1234 writes 0x34.
        bridge.bus_->IoWrite(static_cast<uint16_t>(port), 8 * size,
                             static_cast<uint32_t>(value & AllOnes(8 * size)));
    });
}

// Returning 1 skips the emulator's own CPUID.
int BusBridge::OnCpuid(uc_engine*, void* self) {
    auto& bridge = *static_cast<BusBridge*>(self);
    bridge.fence_.Run([&] {
        // EAX holds the requested leaf and also receives the first result, so the bus is asked
        // before any register is written.
        const auto registers = bridge.bus_->Cpuid(bridge.engine_.Read(UC_X86_REG_EAX));
        bridge.engine_.Write(UC_X86_REG_EAX, registers[0]);
        bridge.engine_.Write(UC_X86_REG_EBX, registers[1]);
        bridge.engine_.Write(UC_X86_REG_ECX, registers[2]);
        bridge.engine_.Write(UC_X86_REG_EDX, registers[3]);
    });
    return 1;
}

uint64_t BusBridge::OnDeviceRead(uc_engine*, uint64_t offset, unsigned size, void* run) {
    const auto& device = *static_cast<DeviceRun*>(run);
    BusBridge& bridge = *device.bridge;
    return bridge.fence_.Run(
        [&] { return bridge.DeviceRead(static_cast<uint32_t>(device.base + offset), size); });
}

void BusBridge::OnDeviceWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                              void* run) {
    const auto& device = *static_cast<DeviceRun*>(run);
    BusBridge& bridge = *device.bridge;
    bridge.fence_.Run(
        [&] { bridge.DeviceWrite(static_cast<uint32_t>(device.base + offset), size, value); });
}

// Parts must come in ascending order without a gap. For a load announced at 0xFED00000 with 4
// bytes done, only a load at 0xFED00004 of at most 4 bytes matches. Anything else is treated as an
// access of its own and leaves the announcement as it was.
bool BusBridge::InWideAccess(uint32_t address, unsigned size, bool store) const {
    return wide_.pending && wide_.store == store && address == wide_.address + wide_.bytesDone &&
           wide_.bytesDone + size <= 8;
}

uint64_t BusBridge::DeviceRead(uint32_t address, unsigned size) {
    CheckAccessSize(address, static_cast<int>(size));
    if (!InWideAccess(address, size, false)) {
        return bus_->MemRead(address, 8 * size);
    }
    // The bus is read once, at the first part; a second read could repeat side effects or return
    // halves of two different values.
    if (wide_.bytesDone == 0) {
        wide_.value = bus_->MemRead(address, 64);
    }
    // With 0x1122334455667788 fetched, the first 4-byte part is 0x55667788 and the second
    // 0x11223344.
    const uint64_t part = (wide_.value >> (8 * wide_.bytesDone)) & AllOnes(8 * size);
    wide_.bytesDone += size;
    wide_.pending = wide_.bytesDone < 8;
    return part;
}

void BusBridge::DeviceWrite(uint32_t address, unsigned size, uint64_t value) {
    CheckAccessSize(address, static_cast<int>(size));
    value &= AllOnes(8 * size);
    if (!InWideAccess(address, size, true)) {
        bus_->MemWrite(address, 8 * size, value);
        return;
    }
    // Parts are ORed in, which relies on OnWideAccess having set the value to 0 and on the mask
    // above. Parts 0x55667788 and 0x11223344 give 0x1122334455667788, and the bus sees nothing
    // before the eighth byte.
    wide_.value |= value << (8 * wide_.bytesDone);
    wide_.bytesDone += size;
    if (wide_.bytesDone == 8) {
        wide_.pending = false;
        bus_->MemWrite(wide_.address, 64, wide_.value);
    }
}

void BusBridge::AnnounceAt(const std::vector<WideAccessSite>& sites) {
    for (const WideAccessSite& site : sites) {
        WideHook& hook = wideSites_.emplace_back(WideHook{this, site});
        // Equal begin and end addresses limit the hook to this one instruction.
        engine_.AddHook(UC_HOOK_CODE, &BusBridge::OnWideAccess, &hook, site.address, site.address);
    }
}

// Before the instruction runs: its operand's address from the registers it names.
void BusBridge::OnWideAccess(uc_engine*, uint64_t, uint32_t, void* hook) {
    const auto& wide = *static_cast<WideHook*>(hook);
    BusBridge& bridge = *wide.bridge;
    bridge.fence_.Run([&] {
        const MemoryOperand& operand = wide.site.operand;
        // The sum wraps at 32 bits as the processor's own does: displacement 0xFFFFFFF8, which is
        // -8, plus a base of 0xFED00010 gives 0xFED00008.
        uint32_t address = operand.displacement;
        if (operand.base) {
            address += bridge.engine_.Read(GENERAL_REGISTERS[*operand.base]);
        }
        if (operand.index) {
            address += bridge.engine_.Read(GENERAL_REGISTERS[*operand.index]) * operand.scale;
        }
        // Replaces whatever an earlier announcement left, for instance one whose operand was
        // ordinary memory and so caused no device callback.
        bridge.wide_ = {true, wide.site.store, address, 0, 0};
    });
}

void BusBridge::AnswerAt(const std::vector<EmulatedSite>& sites) {
    for (const EmulatedSite& site : sites) {
        SiteHook& hook = sites_.emplace_back(SiteHook{this, site});
        engine_.AddHook(UC_HOOK_CODE, &BusBridge::OnSite, &hook, site.address, site.address);
    }
}

void BusBridge::OnSite(uc_engine*, uint64_t, uint32_t, void* hook) {
    const auto& site = *static_cast<SiteHook*>(hook);
    site.bridge->fence_.Run([&] { site.bridge->Answer(site.site); });
}

void BusBridge::NoteReadCallers(const LinkerMap& map) {
    for (std::string_view primitive : READ_PRIMITIVES) {
        // A primitive that the map does not hold gets no hook, and its callers are simply not
        // noted.
        if (const auto entry = map.AddressOf(primitive)) {
            engine_.AddHook(UC_HOOK_CODE, &BusBridge::OnReadPrimitive, this, *entry, *entry);
        }
    }
}

// At a function's first instruction the return address is the word at ESP.
void BusBridge::OnReadPrimitive(uc_engine* engine, uint64_t, uint32_t, void* self) {
    auto& bridge = *static_cast<BusBridge*>(self);
    uint32_t esp = 0;
    uint32_t caller = 0;
    if (uc_reg_read(engine, UC_X86_REG_ESP, &esp) == UC_ERR_OK &&
        uc_mem_read(engine, esp, &caller, sizeof caller) == UC_ERR_OK) {
        bridge.bus_->NoteCaller(caller);
    }
}

// Runs before the emulator executes the instruction, carries out its effect on the registers and
// the bus, then steps EIP over it so that the emulator does not execute it too.
void BusBridge::Answer(const EmulatedSite& site) {
    const auto wide = [&](uint64_t value) {
        engine_.Write(UC_X86_REG_EAX, static_cast<uint32_t>(value));
        engine_.Write(UC_X86_REG_EDX, static_cast<uint32_t>(value >> 32));
    };
    switch (site.op) {
    case EmulatedOp::ReadMsr:
        wide(bus_->ReadMsr(engine_.Read(UC_X86_REG_ECX)));
        break;
    case EmulatedOp::WriteMsr:
        // EDX is widened before the shift so its bits survive: EDX 1 and EAX 2 make 0x100000002.
        bus_->WriteMsr(engine_.Read(UC_X86_REG_ECX),
                       uint64_t{engine_.Read(UC_X86_REG_EDX)} << 32 | engine_.Read(UC_X86_REG_EAX));
        break;
    case EmulatedOp::ReadTsc:
        wide(bus_->ReadTsc());
        break;
    case EmulatedOp::ReadCr4:
        engine_.Write(GENERAL_REGISTERS[site.gpr], bus_->Cr4());
        break;
    case EmulatedOp::WriteCr4:
        bus_->SetCr4(engine_.Read(GENERAL_REGISTERS[site.gpr]));
        break;
    case EmulatedOp::RdRand: {
        uint32_t value = 0;
        const bool delivered = bus_->RdRand(&value);
        // A failed attempt writes 0 to the register and clears the carry flag, which is how guest
        // code tells it from a delivered 0. The other five status flags are cleared in both cases.
        engine_.Write(GENERAL_REGISTERS[site.gpr], delivered ? value : 0);
        const uint32_t flags =
            engine_.Read(UC_X86_REG_EFLAGS) & ~(EFLAGS_CARRY | EFLAGS_PARITY | EFLAGS_ADJUST |
                                                EFLAGS_ZERO | EFLAGS_SIGN | EFLAGS_OVERFLOW);
        engine_.Write(UC_X86_REG_EFLAGS, flags | (delivered ? EFLAGS_CARRY : 0));
        break;
    }
    case EmulatedOp::GetSec:
        engine_.Write(UC_X86_REG_EAX,
                      bus_->GetSec(engine_.Read(UC_X86_REG_EAX), engine_.Read(UC_X86_REG_EBX)));
        break;
    }
    // A 2-byte WRMSR at 0xFFD10000 resumes at 0xFFD10002. The counter must be told, or the rest of
    // the block would be counted twice.
    engine_.Write(UC_X86_REG_EIP, site.address + site.length);
    counter_.Redirected();
}

} // namespace vboard
