#include "ScenarioDecoder.h"

#include "devices/FruImage.h"
#include "devices/GpioLayout.h"
#include "devices/Processor.h"
#include "devices/SmbusFunction.h"
#include "devices/SpdImage.h"
#include "foundation/HobList.h"
#include "pi/Guids.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <utility>

namespace fuzz {

using ::Guid;
using vboard::Scenario;

namespace {

// How many entries a decoded list may hold, and how long its byte strings may be: enough for
// every list the example scenarios state and a few more, and for every record the module reads
// several times over, while a boot stays quick. The reader's own limits are wider still.
constexpr size_t MAX_VARIABLES = 8;
constexpr size_t MAX_HOBS = 6;
constexpr size_t MAX_DATA = 1024; // a variable's or a HOB's data
constexpr size_t MAX_NAME = 32;   // code units of a variable name not on the list below
constexpr size_t MAX_DEFAULTS_RAW = 2048;
constexpr size_t MAX_DEFAULTS_VARIABLES = 4;
constexpr size_t MAX_DEFAULTS_SECTIONS = 4;
constexpr size_t MAX_PAIRS = 6; // profiles or deltas of one section
constexpr size_t MAX_PADS = 8;
constexpr size_t MAX_MSRS = 6;
constexpr size_t MAX_ABSENT_PCI_FUNCTIONS = 8;
constexpr size_t MAX_CMOS = 8;
constexpr size_t MAX_RESOURCES = 8;
constexpr size_t MAX_SMALL_LIST = 6; // ME functions, expander addresses, busy mailboxes
// ME busy reads when a boot must stay short: a few polls, no run-out.
constexpr int32_t SHORT_BUSY_READS = 16;
constexpr uint8_t LENGTHY_WAITS_GATE = 0xA5;
constexpr int64_t TSC_HZ_MIN = 10'000'000;
constexpr int64_t TSC_HZ_MAX = 20'000'000'000;
constexpr uint64_t I64_MAX = std::numeric_limits<int64_t>::max();

// The variables the module reads, by name and GUID, so that most decoded variables are ones it
// looks for. Written here from the module's variable list on purpose (the fuzzer must reach the
// module's reads, not the board's idea of them); a name not listed is decoded code unit by code
// unit.
struct KnownVariable {
    std::u16string_view name;
    Guid guid;
};
const KnownVariable KNOWN_VARIABLES[] = {
    {u"BootState", BOOT_STATE_VARIABLE_GUID},
    {u"OsProfile", OS_PROFILE_VARIABLE_GUID},
    {u"PciePwrMgmt", BOARD_SETUP_VARIABLE_GUID},
    {u"SoftwareGuardTech", BOARD_SETUP_VARIABLE_GUID},
    {u"SgxSwPrmrr", BOARD_SETUP_VARIABLE_GUID},
    {u"EPCSW", EPC_SOFTWARE_VARIABLE_GUID},
    {u"MeOptions", BOARD_SETUP_VARIABLE_GUID},
    {u"MeBiosExtensionSetup", ME_BIOS_EXTENSION_SETUP_VARIABLE_GUID},
    {u"MemoryOverwriteRequestControl", MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID},
    {u"S3MemoryVariable", S3_MEMORY_VARIABLE_GUID},
    {u"VexelTechnologiesOptions", BOARD_SETUP_VARIABLE_GUID},
    {u"MemoryTypeInformation", MEMORY_TYPE_INFORMATION_GUID},
    {u"MemoryConfig", MEMORY_CONFIG_VARIABLE_GUID},
    {u"SaPegData", SA_PEG_DATA_VARIABLE_GUID},
};

// GUIDs a variable or HOB of another module may carry that the module looks for.
const Guid KNOWN_GUIDS[] = {
    PLATFORM_INFO_HOB_GUID,       CONSOLE_INFO_HOB_GUID,     TSC_FREQUENCY_HOB_GUID,
    TCO_TIMEOUT_HOB_GUID,         ME_CONSTANT_HOB_GUID,      GRAPHICS_PRESENT_HOB_GUID,
    MEMORY_TYPE_INFORMATION_GUID, BOARD_SETUP_VARIABLE_GUID, CONSOLE_TYPE_GUID,
};

// LPC device ids by where they lie: the full series' range, the compact series' range, any.
constexpr uint16_t FULL_SERIES_FIRST_ID = 0xA140;
constexpr uint16_t COMPACT_SERIES_FIRST_ID = 0x9D40;
constexpr uint32_t KNOWN_MSRS[] = {0x3A, 0xCE, 0xFE, 0x150, 0x1FB, 0x607, 0x608};

// Turns a value into the bytes FuzzedDataProvider reads back as that value: a byte string's
// bytes at the front, integers (as ConsumeIntegralInRange takes them, most significant byte
// first) at the back, read from the end.
class Encoder {
public:
    explicit Encoder(const DecodeOptions& options) : options(options) {}

    const DecodeOptions& options;

    template <typename T>
    void Int(T& value, T min, T max) {
        if (value < min || value > max) {
            throw std::invalid_argument("a scenario value outside the decoder's range");
        }
        const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
        const uint64_t offset = static_cast<uint64_t>(value) - static_cast<uint64_t>(min);
        size_t count = 0;
        for (size_t bits = 0; bits < sizeof(T) * CHAR_BIT && (range >> bits) > 0;
             bits += CHAR_BIT) {
            ++count;
        }
        for (size_t k = 0; k < count; ++k) {
            back_.push_back(static_cast<uint8_t>(offset >> (CHAR_BIT * (count - 1 - k))));
        }
    }

    void Bytes(std::vector<uint8_t>& bytes, size_t max) {
        size_t size = bytes.size();
        Int<size_t>(size, 0, max);
        front_.insert(front_.end(), bytes.begin(), bytes.end());
    }

    void Append(const Encoder& part) {
        front_.insert(front_.end(), part.front_.begin(), part.front_.end());
        back_.insert(back_.end(), part.back_.begin(), part.back_.end());
    }

    bool operator==(const Encoder& other) const {
        return front_ == other.front_ && back_ == other.back_;
    }

    std::vector<uint8_t> Input() const {
        std::vector<uint8_t> input = front_;
        input.insert(input.end(), back_.rbegin(), back_.rend());
        return input;
    }

private:
    std::vector<uint8_t> front_;
    std::vector<uint8_t> back_;
};

class Decoder {
public:
    Decoder(const uint8_t* data, size_t size, const DecodeOptions& options)
        : options(options), input_(data, size) {}

    const DecodeOptions& options;

    template <typename T>
    void Int(T& value, T min, T max) {
        value = input_.ConsumeIntegralInRange<T>(min, max);
    }

    void Bytes(std::vector<uint8_t>& bytes, size_t max) {
        size_t size = 0;
        Int<size_t>(size, 0, max);
        bytes = input_.ConsumeBytes<uint8_t>(size);
    }

private:
    FuzzedDataProvider input_;
};

template <typename Io>
void Flag(Io& io, bool& value) {
    uint8_t bit = value ? 1 : 0;
    io.template Int<uint8_t>(bit, 0, 1);
    value = bit != 0;
}

// A list's length; the decoder resizes the list to it.
template <typename Io, typename List>
void Length(Io& io, List& list, size_t max) {
    size_t size = list.size();
    io.template Int<size_t>(size, 0, max);
    list.resize(size);
}

template <typename Io, typename T>
void Optional(Io& io, std::optional<T>& value, T min, T max) {
    bool given = value.has_value();
    Flag(io, given);
    if (!given) {
        value.reset();
        return;
    }
    T number = value.value_or(min);
    io.template Int<T>(number, min, max);
    value = number;
}

template <typename Io, typename T>
void Ints(Io& io, std::span<T> values, T min, T max) {
    for (T& value : values) {
        io.template Int<T>(value, min, max);
    }
}

template <typename Io, typename T>
void IntList(Io& io, std::vector<T>& values, T min, T max, size_t maxCount) {
    Length(io, values, maxCount);
    Ints(io, std::span<T>(values), min, max);
}

template <typename Io>
void RawGuid(Io& io, Guid& guid) {
    io.template Int<uint32_t>(guid.Data1, 0, UINT32_MAX);
    io.template Int<uint16_t>(guid.Data2, 0, UINT16_MAX);
    io.template Int<uint16_t>(guid.Data3, 0, UINT16_MAX);
    Ints(io, std::span<uint8_t>(guid.Data4), uint8_t{0}, uint8_t{0xFF});
}

bool SameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

bool SameDefaultsVariables(const std::vector<vboard::DefaultsVariable>& a,
                           const std::vector<vboard::DefaultsVariable>& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
        return x.name == y.name && SameGuid(x.guid, y.guid) && x.state == y.state &&
               x.attributes == y.attributes && x.data == y.data;
    });
}

bool SameDefaultsSections(const std::vector<vboard::DefaultsSection>& a,
                          const std::vector<vboard::DefaultsSection>& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
        return x.profiles == y.profiles && x.deltas == y.deltas;
    });
}

// One of KNOWN_GUIDS, or any GUID.
template <typename Io>
void AnyGuid(Io& io, Guid& guid) {
    constexpr size_t known = std::size(KNOWN_GUIDS);
    size_t choice = static_cast<size_t>(
        std::find_if(std::begin(KNOWN_GUIDS), std::end(KNOWN_GUIDS),
                     [&](const Guid& candidate) { return SameGuid(candidate, guid); }) -
        std::begin(KNOWN_GUIDS));
    io.template Int<size_t>(choice, 0, known);
    if (choice < known) {
        guid = KNOWN_GUIDS[choice];
    } else {
        RawGuid(io, guid);
    }
}

// A variable name as the reader takes it: not empty, no NUL, UTF-16 of valid UTF-8 (no lone
// surrogate; a code point past the BMP is a surrogate pair).
template <typename Io>
void CustomName(Io& io, std::u16string& name) {
    Length(io, name, MAX_NAME);
    if (name.empty()) {
        name = u"A";
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const bool pair = i + 1 < name.size() && name[i] >= 0xD800 && name[i] < 0xDC00;
        bool wide = pair;
        Flag(io, wide);
        if (wide && i + 1 < name.size()) {
            Ints(io, std::span<char16_t>(&name[i], 1), char16_t{0xD800}, char16_t{0xDBFF});
            Ints(io, std::span<char16_t>(&name[i + 1], 1), char16_t{0xDC00}, char16_t{0xDFFF});
            ++i;
            continue;
        }
        // Code units 1..0xD7FF and 0xE000..0xFFFF, one range without the surrogates.
        const char16_t unit = name[i] >= 0xE000 ? name[i] - 0x800 : name[i];
        char16_t folded = unit == 0 ? 1 : unit;
        io.template Int<char16_t>(folded, 1, 0xF7FF);
        name[i] = folded >= 0xD800 ? folded + 0x800 : folded;
    }
}

template <typename Io>
void VariableNameAndGuid(Io& io, std::u16string& name, Guid& guid) {
    constexpr size_t known = std::size(KNOWN_VARIABLES);
    size_t choice = static_cast<size_t>(
        std::find_if(std::begin(KNOWN_VARIABLES), std::end(KNOWN_VARIABLES),
                     [&](const KnownVariable& variable) {
                         return variable.name == name && SameGuid(variable.guid, guid);
                     }) -
        std::begin(KNOWN_VARIABLES));
    io.template Int<size_t>(choice, 0, known);
    if (choice < known) {
        name = KNOWN_VARIABLES[choice].name;
        guid = KNOWN_VARIABLES[choice].guid;
        return;
    }
    CustomName(io, name);
    AnyGuid(io, guid);
}

// FRU names: bytes 1..0x7F, each one UTF-8 character.
template <typename Io>
void FruName(Io& io, std::string& name) {
    Length(io, name, vboard::FRU_FIELD_MAX_LENGTH);
    for (char& c : name) {
        uint8_t byte = static_cast<uint8_t>(c == 0 ? 1 : c);
        io.template Int<uint8_t>(byte, 1, 0x7F);
        c = static_cast<char>(byte);
    }
}

template <typename Io>
void Variables(Io& io, Scenario& s) {
    Length(io, s.variables, MAX_VARIABLES);
    for (vboard::ScenarioVariable& variable : s.variables) {
        VariableNameAndGuid(io, variable.name, variable.guid);
        io.template Int<uint32_t>(variable.attributes, 0, UINT32_MAX);
        io.Bytes(variable.data, MAX_DATA);
    }
}

template <typename Io>
void Hobs(Io& io, Scenario& s) {
    Length(io, s.hobs, MAX_HOBS);
    for (vboard::ScenarioHob& hob : s.hobs) {
        AnyGuid(io, hob.guid);
        io.Bytes(hob.data, MAX_DATA);
    }
}

template <typename Io>
void Defaults(Io& io, Scenario& s) {
    vboard::DefaultsScenario& defaults = s.defaults;
    Flag(io, defaults.present);
    bool raw = defaults.raw.has_value();
    Flag(io, raw);
    if (raw) {
        std::vector<uint8_t> bytes = defaults.raw.value_or(std::vector<uint8_t>{});
        io.Bytes(bytes, MAX_DEFAULTS_RAW);
        defaults.raw = std::move(bytes);
        return;
    }
    defaults.raw.reset();
    bool normal = defaults.format == vboard::VariableStoreFormat::Normal;
    Flag(io, normal);
    defaults.format =
        normal ? vboard::VariableStoreFormat::Normal : vboard::VariableStoreFormat::Authenticated;
    // A file states one variable or more, or leaves the default ones; so with sections.
    bool ownVariables =
        !SameDefaultsVariables(defaults.variables, vboard::DefaultDefaultsVariables());
    Flag(io, ownVariables);
    if (ownVariables) {
        size_t count = defaults.variables.size();
        io.template Int<size_t>(count, 1, MAX_DEFAULTS_VARIABLES);
        defaults.variables.resize(count);
        for (vboard::DefaultsVariable& variable : defaults.variables) {
            VariableNameAndGuid(io, variable.name, variable.guid);
            io.template Int<uint8_t>(variable.state, 0, 0xFF);
            io.template Int<uint32_t>(variable.attributes, 0, UINT32_MAX);
            io.Bytes(variable.data, MAX_DATA);
        }
    }
    bool ownSections = !SameDefaultsSections(defaults.sections, vboard::DefaultDefaultsSections());
    Flag(io, ownSections);
    if (ownSections) {
        size_t count = defaults.sections.size();
        io.template Int<size_t>(count, 1, MAX_DEFAULTS_SECTIONS);
        defaults.sections.resize(count);
        for (size_t i = 0; i < count; ++i) {
            vboard::DefaultsSection& section = defaults.sections[i];
            Length(io, section.profiles, MAX_PAIRS);
            for (auto& [defaultId, profileId] : section.profiles) {
                io.template Int<uint16_t>(defaultId, 0, UINT16_MAX);
                io.template Int<uint16_t>(profileId, 0, UINT16_MAX);
            }
            // The first section holds the base store: its deltas would have nothing to change.
            if (i == 0) {
                section.deltas.clear();
                continue;
            }
            Length(io, section.deltas, MAX_PAIRS);
            for (auto& [offset, value] : section.deltas) {
                io.template Int<uint16_t>(offset, 0, UINT16_MAX);
                io.template Int<uint8_t>(value, 0, 0xFF);
            }
        }
    }
}

template <typename Io>
void Gpio(Io& io, Scenario& s) {
    std::vector<std::pair<uint32_t, uint8_t>> pads(s.gpio.ownership.begin(),
                                                   s.gpio.ownership.end());
    Length(io, pads, MAX_PADS);
    for (auto& [padId, code] : pads) {
        // A pad of either series' layout: its group by index and a pad the group has.
        const auto found = vboard::FindGpioPadGroup(padId);
        bool compact = found && vboard::GpioPadGroupId(padId) >= 0x200;
        Flag(io, compact);
        const auto layouts = vboard::GpioGroupLayouts(compact);
        size_t group = 0;
        uint32_t pad = 0;
        for (size_t g = 0; found && g < layouts.size(); ++g) {
            if (layouts[g].groupId == vboard::GpioPadGroupId(padId)) {
                group = g;
                pad = vboard::GpioPadInGroup(padId);
            }
        }
        io.template Int<size_t>(group, 0, layouts.size() - 1);
        io.template Int<uint32_t>(pad, 0, layouts[group].padCount - 1);
        padId = vboard::GpioPadId(layouts[group].groupId, pad);
        io.template Int<uint8_t>(code, 0, 3);
    }
    s.gpio.ownership = std::map<uint32_t, uint8_t>(pads.begin(), pads.end());
    Flag(io, s.gpio.p2sbHidden);
    Flag(io, s.gpio.sidebandBusy);
}

template <typename Io>
void Cpu(Io& io, Scenario& s) {
    vboard::CpuScenario& cpu = s.cpu;
    Optional<Io, uint32_t>(io, cpu.signature, 0, UINT32_MAX);
    Flag(io, cpu.smx);
    io.template Int<uint32_t>(cpu.getsecCapabilities, 0, UINT32_MAX);
    std::vector<std::pair<uint32_t, uint64_t>> msrs(cpu.msrs.begin(), cpu.msrs.end());
    Length(io, msrs, MAX_MSRS);
    for (auto& [index, value] : msrs) {
        constexpr size_t known = std::size(KNOWN_MSRS);
        size_t choice =
            static_cast<size_t>(std::find(std::begin(KNOWN_MSRS), std::end(KNOWN_MSRS), index) -
                                std::begin(KNOWN_MSRS));
        io.template Int<size_t>(choice, 0, known);
        if (choice < known) {
            index = KNOWN_MSRS[choice];
        } else {
            io.template Int<uint32_t>(index, 0, UINT32_MAX);
        }
        io.template Int<uint64_t>(value, 0, UINT64_MAX);
    }
    cpu.msrs = std::map<uint32_t, uint64_t>(msrs.begin(), msrs.end());
    io.template Int<uint32_t>(cpu.maxExtendedLeaf, 0, UINT32_MAX);
    io.template Int<uint8_t>(cpu.addressWidth, 1, 64);
}

template <typename Io>
void Spd(Io& io, Scenario& s) {
    // None: the default module. Given: one module or more (a file cannot state an empty list),
    // one per slot.
    auto& modules = s.memory.spd;
    bool given = modules.has_value();
    Flag(io, given);
    if (!given) {
        modules.reset();
        return;
    }
    std::vector<vboard::SpdModuleScenario> list =
        modules.value_or(std::vector<vboard::SpdModuleScenario>{});
    size_t count = list.size();
    io.template Int<size_t>(count, 1, 4);
    list.resize(count);
    for (size_t i = 0; i < count; ++i) {
        vboard::SpdModuleScenario& module = list[i];
        // Slots are told apart by where each entry lies: entry i takes the i-th free slot from
        // the one decoded.
        uint8_t slot = module.slot;
        io.template Int<uint8_t>(slot, 0, 3);
        while (std::any_of(
            list.begin(), list.begin() + static_cast<ptrdiff_t>(i),
            [&](const vboard::SpdModuleScenario& other) { return other.slot == slot; })) {
            slot = static_cast<uint8_t>((slot + 1) % 4);
        }
        module.slot = slot;
        std::optional<uint8_t> half =
            module.address ? std::optional<uint8_t>(*module.address / 2) : std::nullopt;
        Optional<Io, uint8_t>(io, half, 0, 0x7F);
        module.address =
            half ? std::optional<uint8_t>(static_cast<uint8_t>(*half * 2)) : std::nullopt;
        // The image as one of the plausible ones the reader builds from a DRAM type, or as bytes.
        constexpr vboard::DramType TYPES[] = {vboard::DramType::Ddr4, vboard::DramType::Ddr3,
                                              vboard::DramType::Lpddr3, vboard::DramType::Lpddr4};
        size_t type = 0;
        while (type < std::size(TYPES) &&
               !std::ranges::equal(module.image, vboard::PlausibleSpdImage(TYPES[type]))) {
            ++type;
        }
        io.template Int<size_t>(type, 0, std::size(TYPES));
        const vboard::SpdImage image =
            type < std::size(TYPES) ? vboard::PlausibleSpdImage(TYPES[type]) : [&] {
                // Bytes from offset 0, the rest erased: written out in full, the erased tail
                // is left off.
                std::vector<uint8_t> bytes = module.image;
                while (!bytes.empty() && bytes.back() == 0xFF) {
                    bytes.pop_back();
                }
                io.Bytes(bytes, vboard::SPD_EEPROM_SIZE);
                return vboard::RawSpdImage(bytes);
            }();
        module.image.assign(image.begin(), image.end());
    }
    modules = std::move(list);
}

template <typename Io>
void MemoryCode(Io& io, Scenario& s) {
    vboard::MemoryScenario& memory = s.memory;
    Flag(io, memory.debugHook);
    vboard::RtcScenario& rtc = memory.rtc;
    io.template Int<uint16_t>(rtc.year, 2000, 2099);
    io.template Int<uint8_t>(rtc.month, 1, 12);
    io.template Int<uint8_t>(rtc.day, 1, 31);
    io.template Int<uint8_t>(rtc.hours, 0, 23);
    io.template Int<uint8_t>(rtc.minutes, 0, 59);
    io.template Int<uint8_t>(rtc.seconds, 0, 59);
    IntList<Io, uint32_t>(io, memory.mailboxBusy, 1, 3, MAX_SMALL_LIST);
    Flag(io, memory.smbusHang);
}

// The knobs that make one of the module's waits run to its end of seconds of virtual time (and
// of host time, a million polls each).
template <typename Io>
void LengthyWaits(Io& io, Scenario& s) {
    // Rare on purpose: besides the part's bit, a byte of the input must hold one value of 256,
    // not 0 (what an input that runs out yields), so that a random change brings in a boot of
    // seconds one time in 256; and each knob's zero is its default.
    uint8_t gate = LENGTHY_WAITS_GATE;
    io.template Int<uint8_t>(gate, 0, 0xFF);
    if (gate != LENGTHY_WAITS_GATE) {
        return;
    }
    Flag(io, s.smbusStuckBusy);
    Optional<Io, uint32_t>(io, s.smbusByteDoneLimit, 0, UINT32_MAX);
    // Without the SMBus function its I/O space reads all ones: busy for good.
    bool smbusFunctionAbsent = !s.smbusFunctionPresent;
    Flag(io, smbusFunctionAbsent);
    s.smbusFunctionPresent = !smbusFunctionAbsent;
    bool longBusy = s.me.busyReads < 0 || s.me.busyReads > SHORT_BUSY_READS;
    Flag(io, longBusy);
    if (longBusy) {
        io.template Int<int32_t>(s.me.busyReads, -1, std::numeric_limits<int32_t>::max());
    }
    Flag(io, s.memory.rtc.updateStuck);
    // A pending TCO event makes the module run the TCO timer out once: over a second of 10 ms
    // stalls, each a loop of time-stamp reads.
    Flag(io, s.pch.tcoSmiStatus);
    Flag(io, s.pch.tcoTimerStuck);
}

// What the platform lacks: the variable PPI, PCI functions (their configuration space reads all
// ones), a random-number generator that delivers, and a PM timer that counts. The last two, and
// the SMBus function among the absent ones (a million-poll wait), come with the lengthy waits. A
// RDRAND that never delivers runs the memory code's random-number service through its 8,388,608
// attempts: no virtual time and a tenth of a second on the host, but 5 s on the emulator (every
// attempt leaves its translated code). The stuck timer costs one calibration of 65,536 reads, and
// is offered only on a board whose processor gives the time base its own rate (a counter at or
// above the 100 MHz reference and no MSR 0xCE the scenario sets): otherwise the module rightly runs
// every delay at up to 20 GHz, thousands of times long on a slow counter, hours of host time for
// one input. What is not offered is not encoded.
constexpr vboard::PciFunctionId SMBUS_PCI_FUNCTION{vboard::SMBUS_DEVICE, vboard::SMBUS_FUNCTION};

bool TimeBaseKeepsTheBoardsRate(const Scenario& s) {
    return vboard::PlatformInfoAtPowerOn(s.tscHz) != 0 &&
           !s.cpu.msrs.contains(vboard::MSR_PLATFORM_INFO);
}

template <typename Io>
void Absences(Io& io, Scenario& s) {
    Flag(io, s.variablePpi);
    if (io.options.lengthyWaits) {
        Flag(io, s.cpu.rdrandStuck);
    }
    std::vector<vboard::PciFunctionId>& absent = s.absentPciFunctions;
    // The SMBus function absent is a lengthy wait: its I/O space reads all ones, busy for good.
    const auto leaveOutLengthyWaits = [&io](std::vector<vboard::PciFunctionId>& functions) {
        if (!io.options.lengthyWaits) {
            std::erase(functions, SMBUS_PCI_FUNCTION);
        }
    };
    leaveOutLengthyWaits(absent); // not encoded
    Length(io, absent, MAX_ABSENT_PCI_FUNCTIONS);
    for (vboard::PciFunctionId& function : absent) {
        io.template Int<uint8_t>(function.device, 0, 31);
        io.template Int<uint8_t>(function.function, 0, 7);
    }
    // The reader refuses a function named twice: the first naming stands.
    std::vector<vboard::PciFunctionId> unique;
    for (const vboard::PciFunctionId& function : absent) {
        if (std::ranges::find(unique, function) == unique.end()) {
            unique.push_back(function);
        }
    }
    absent = std::move(unique);
    leaveOutLengthyWaits(absent); // not decoded
    if (io.options.lengthyWaits && TimeBaseKeepsTheBoardsRate(s)) {
        Flag(io, s.pch.pmTimerStuck);
    }
}

template <typename Io>
void Part(Io& io, ScenarioPart part, Scenario& s) {
    switch (part) {
    case ScenarioPart::BootMode:
        io.template Int<BootMode>(s.bootMode, 0, 0xFF);
        break;
    case ScenarioPart::Tsc:
        io.template Int<uint64_t>(s.tscHz, TSC_HZ_MIN, TSC_HZ_MAX);
        break;
    case ScenarioPart::Ppis:
        Flag(io, s.pcdPpi);
        Flag(io, s.externalTuningPpi);
        Flag(io, s.resetRequestPpi);
        Flag(io, s.cachePpi);
        break;
    case ScenarioPart::Faults:
        // Small call numbers are the ones a boot reaches; any number is one a file may give.
        Optional<Io, uint32_t>(io, s.faults.failAllocation, 1, UINT32_MAX);
        Optional<Io, uint32_t>(io, s.faults.poolLimit, 0, UINT32_MAX);
        Optional<Io, uint32_t>(io, s.faults.failCreateHob, 1, UINT32_MAX);
        break;
    case ScenarioPart::PchIdentity: {
        const uint16_t id = s.lpcDeviceId;
        size_t range = id >= FULL_SERIES_FIRST_ID && id <= FULL_SERIES_FIRST_ID + 0x11        ? 0
                       : id >= COMPACT_SERIES_FIRST_ID && id <= COMPACT_SERIES_FIRST_ID + 0x8 ? 1
                                                                                              : 2;
        io.template Int<size_t>(range, 0, 2);
        uint16_t offset = range == 0   ? id - FULL_SERIES_FIRST_ID
                          : range == 1 ? id - COMPACT_SERIES_FIRST_ID
                                       : id;
        io.template Int<uint16_t>(offset, 0, range == 0 ? 0x11 : range == 1 ? 0x8 : UINT16_MAX);
        s.lpcDeviceId = static_cast<uint16_t>(range == 0   ? FULL_SERIES_FIRST_ID + offset
                                              : range == 1 ? COMPACT_SERIES_FIRST_ID + offset
                                                           : offset);
        io.template Int<uint8_t>(s.lpcRevisionId, 0, 0xFF);
        break;
    }
    case ScenarioPart::PchFunctions:
        Flag(io, s.pmcPresent);
        break;
    case ScenarioPart::Fru: {
        Flag(io, s.fru.present);
        bool raw = s.fru.raw.has_value();
        Flag(io, raw);
        if (raw) {
            std::vector<uint8_t> bytes = s.fru.raw.value_or(std::vector<uint8_t>{});
            io.Bytes(bytes, vboard::FRU_EEPROM_SIZE);
            s.fru.raw = std::move(bytes);
        } else {
            s.fru.raw.reset();
            FruName(io, s.fru.product);
            FruName(io, s.fru.manufacturer);
        }
        break;
    }
    case ScenarioPart::BoardController:
        io.template Int<uint8_t>(s.boardController.strap, 0, 0xFF);
        Flag(io, s.boardController.ready);
        break;
    case ScenarioPart::PchLocks:
        Flag(io, s.pch.dmiLocked);
        Flag(io, s.pch.basesUnplaced);
        Ints(io, std::span<uint32_t>(s.pch.lpcGeneric), 0u, UINT32_MAX);
        Flag(io, s.pch.tcoLocked);
        Flag(io, s.pch.tcoSecondTimeout);
        break;
    case ScenarioPart::PchLan:
        io.template Int<uint32_t>(s.pch.lanStrap, 0, UINT32_MAX);
        io.template Int<uint32_t>(s.pch.spi0x60, 0, UINT32_MAX);
        io.template Int<uint32_t>(s.pch.pwrm0x644, 0, UINT32_MAX);
        break;
    case ScenarioPart::PchLanes:
        Ints(io, std::span<uint32_t>(s.pch.laneOwners), 0u, UINT32_MAX);
        Ints(io, std::span<uint32_t>(s.pch.rootPortConfig), 0u, UINT32_MAX);
        Ints(io, std::span<uint8_t>(s.pch.rootPortLaneConfig), uint8_t{0}, uint8_t{3});
        break;
    case ScenarioPart::PowerOn:
        Flag(io, s.powerOn.wakeStatus);
        io.template Int<uint8_t>(s.powerOn.sleepType, 0, 7);
        Flag(io, s.powerOn.powerFailure);
        Flag(io, s.powerOn.rtcPowerLost);
        Flag(io, s.powerOn.intrusion);
        break;
    case ScenarioPart::Capsule: {
        uint8_t state = static_cast<uint8_t>(s.capsule);
        io.template Int<uint8_t>(state, 0, 2);
        s.capsule = static_cast<vboard::CapsuleState>(state);
        break;
    }
    case ScenarioPart::Me: {
        IntList<Io, uint8_t>(io, s.me.absent, 0, 4, MAX_SMALL_LIST);
        // A longer or endless busy time is one of the lengthy waits.
        int32_t busyReads = std::clamp<int32_t>(s.me.busyReads, 0, SHORT_BUSY_READS);
        io.template Int<int32_t>(busyReads, 0, SHORT_BUSY_READS);
        if (s.me.busyReads >= 0 && s.me.busyReads <= SHORT_BUSY_READS) {
            s.me.busyReads = busyReads;
        }
        break;
    }
    case ScenarioPart::Gpio:
        Gpio(io, s);
        break;
    case ScenarioPart::I2c:
        Flag(io, s.i2c.present);
        Flag(io, s.i2c.disableStuck);
        IntList<Io, uint8_t>(io, s.i2c.expanders, 0x08, 0x77, MAX_SMALL_LIST);
        break;
    case ScenarioPart::Cpu:
        Cpu(io, s);
        break;
    case ScenarioPart::Variables:
        Variables(io, s);
        break;
    case ScenarioPart::Hobs:
        Hobs(io, s);
        break;
    case ScenarioPart::Defaults:
        Defaults(io, s);
        break;
    case ScenarioPart::MemoryIdentity:
        Optional<Io, uint16_t>(io, s.memory.hostBridgeDeviceId, 0, UINT16_MAX);
        Flag(io, s.memory.graphicsPresent);
        Optional<Io, uint8_t>(io, s.memory.overrideGate, 0, 0xFF);
        break;
    case ScenarioPart::MemoryCmos: {
        std::vector<std::pair<uint8_t, uint8_t>> bytes(s.memory.cmos.begin(), s.memory.cmos.end());
        Length(io, bytes, MAX_CMOS);
        for (auto& [index, value] : bytes) {
            io.template Int<uint8_t>(index, 0x0E, 0xFF);
            io.template Int<uint8_t>(value, 0, 0xFF);
        }
        s.memory.cmos = std::map<uint8_t, uint8_t>(bytes.begin(), bytes.end());
        break;
    }
    case ScenarioPart::MemoryResources:
        Length(io, s.memory.resources, MAX_RESOURCES);
        for (vboard::ScenarioResource& resource : s.memory.resources) {
            io.template Int<uint32_t>(resource.type, 0, UINT32_MAX);
            io.template Int<uint64_t>(resource.start, 0, I64_MAX);
            io.template Int<uint64_t>(resource.length, 0, I64_MAX);
            io.template Int<uint32_t>(resource.attribute, 0, UINT32_MAX);
        }
        break;
    case ScenarioPart::MemorySpd:
        Spd(io, s);
        break;
    case ScenarioPart::MemoryCode:
        MemoryCode(io, s);
        break;
    case ScenarioPart::LengthyWaits:
        if (io.options.lengthyWaits) {
            LengthyWaits(io, s);
        }
        break;
    case ScenarioPart::Absences:
        Absences(io, s);
        break;
    case ScenarioPart::Count:
        break;
    }
}

constexpr uint32_t PART_COUNT = static_cast<uint32_t>(ScenarioPart::Count);
static_assert(PART_COUNT <= 32, "the part mask is 32 bits");

// What the reader does after reading every entry: a variable named twice is the later one; the
// HOBs together fit in the HOB list (a HOB that would not fit is left out).
void AsTheReaderLeavesIt(Scenario& s) {
    std::vector<vboard::ScenarioVariable> variables;
    for (vboard::ScenarioVariable& variable : s.variables) {
        const auto same = std::find_if(variables.begin(), variables.end(), [&](const auto& other) {
            return other.name == variable.name && SameGuid(other.guid, variable.guid);
        });
        if (same != variables.end()) {
            *same = std::move(variable);
        } else {
            variables.push_back(std::move(variable));
        }
    }
    s.variables = std::move(variables);
    std::vector<vboard::ScenarioHob> hobs;
    uint64_t length = 0;
    for (vboard::ScenarioHob& hob : s.hobs) {
        if (length + vboard::GuidHobLength(hob.data.size()) <= vboard::BOARD_HOB_ROOM) {
            length += vboard::GuidHobLength(hob.data.size());
            hobs.push_back(std::move(hob));
        }
    }
    s.hobs = std::move(hobs);
}

} // namespace

vboard::Scenario DecodeScenario(const uint8_t* data, size_t size, const DecodeOptions& options) {
    Decoder decoder(data, size, options);
    Scenario scenario = vboard::DefaultScenario();
    scenario.name = "fuzz";
    uint32_t parts = 0;
    decoder.Int<uint32_t>(parts, 0, UINT32_MAX);
    for (uint32_t part = 0; part < PART_COUNT; ++part) {
        if ((parts >> part & 1) != 0) {
            Part(decoder, static_cast<ScenarioPart>(part), scenario);
        }
    }
    AsTheReaderLeavesIt(scenario);
    return scenario;
}

std::vector<uint8_t> EncodeScenario(const vboard::Scenario& scenario,
                                    const DecodeOptions& options) {
    uint32_t parts = 0;
    Encoder body(options);
    for (uint32_t part = 0; part < PART_COUNT; ++part) {
        Scenario mine = scenario;
        Scenario base = vboard::DefaultScenario();
        Encoder encoded(options);
        Encoder unchanged(options);
        Part(encoded, static_cast<ScenarioPart>(part), mine);
        Part(unchanged, static_cast<ScenarioPart>(part), base);
        if (!(encoded == unchanged)) {
            parts |= 1u << part;
            body.Append(encoded);
        }
    }
    Encoder input(options);
    input.Int<uint32_t>(parts, 0, UINT32_MAX);
    input.Append(body);
    return input.Input();
}

} // namespace fuzz
