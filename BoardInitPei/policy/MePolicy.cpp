/*
 * Turns two setup variables into the flag byte and the two timeouts of the ME policy record, then
 * builds the constant HOB. The flags are gathered in a local copy that starts from the byte
 * already in the record, so bits without a named flag survive, and stored once after both
 * variables were handled. The first read also decides one flag taken from the second variable, so
 * the order of the two steps matters.
 */
#include "policy/MePolicy.h"

#include "core/HobHelpers.h"
#include "core/VariableRead.h"
#include "pi/Guids.h"

namespace {

constexpr uint32_t ME_OPTIONS_SIZE = 42;
constexpr uint32_t ME_OPTIONS_GATE_FIRST = 0;
constexpr uint32_t ME_OPTIONS_BYTE2 = 2;
constexpr uint32_t ME_OPTIONS_BYTE6 = 6;
constexpr uint32_t ME_OPTIONS_GATE_SECOND = 9;
constexpr uint32_t ME_OPTIONS_BYTE10 = 10;
constexpr uint32_t ME_OPTIONS_BYTE11 = 11;
constexpr uint32_t ME_OPTIONS_TIMEOUT0_SELECTOR = 12;
constexpr uint32_t ME_OPTIONS_TIMEOUT1_SELECTOR = 13;

constexpr uint32_t ME_EXTENSION_SIZE = 26;
constexpr uint32_t ME_EXTENSION_BYTE8 = 8;
constexpr uint32_t ME_EXTENSION_BYTE10 = 10;

// Only bit 0 of a flag byte counts.
constexpr BitField FLAG_BYTE_VALUE = Bit(0);

constexpr uint8_t ME_FLAGS_FROM_OPTIONS =
    ME_FLAGS_OPTIONS_BYTE6.Mask() | ME_FLAGS_OPTIONS_BYTE11.Mask() |
    ME_FLAGS_OPTIONS_BYTE10.Mask() | ME_FLAGS_OPTIONS_BYTE2.Mask();
// Without "MeOptions" the ME keeps these features.
constexpr uint8_t ME_FLAGS_WITHOUT_OPTIONS =
    ME_FLAGS_OPTIONS_BYTE6.Mask() | ME_FLAGS_OPTIONS_BYTE10.Mask() | ME_FLAGS_OPTIONS_BYTE2.Mask();
static_assert(ME_FLAGS_WITHOUT_OPTIONS == 0x15);

// The bound is the table's element count: selector 2 gives 900, selector 5 gives 0.
uint16_t MeTimeout(uint8_t selector) {
    return selector < sizeof(ME_TIMEOUT_TABLE) / sizeof(ME_TIMEOUT_TABLE[0])
               ? ME_TIMEOUT_TABLE[selector]
               : 0;
}

// A source byte of 3 sets the flag and a 2 clears it; the other bits of `flags` pass through
// unchanged.
uint8_t CopyFlag(uint8_t flags, BitField flag, uint8_t sourceByte) {
    return flag.Put(flags, FLAG_BYTE_VALUE.Get(sourceByte));
}

} // namespace

StatusCode UpdateMePolicy(MePolicy* policy) {
    const ReadOnlyVariable2Ppi* variables = LocateReadOnlyVariablePpi();
    if (variables == nullptr) {
        return STATUS_SUCCESS;
    }

    uint8_t options[ME_OPTIONS_SIZE];
    const bool optionsRead = !StatusIsError(ReadVariableCleared(
        variables, u"MeOptions", &BOARD_SETUP_VARIABLE_GUID, sizeof(options), options));
    // The gate bytes are looked at only after a successful read, and a zero in either one closes
    // the gates.
    const bool gatesOpen =
        optionsRead && options[ME_OPTIONS_GATE_SECOND] != 0 && options[ME_OPTIONS_GATE_FIRST] != 0;
    uint8_t flags = policy->MeFlags;
    if (!optionsRead) {
        policy->MeTimeout0 = 0;
        policy->MeTimeout1 = 0;
        // Clears bits 0, 1, 2 and 4, then sets 0, 2 and 4: the initial 0x14 becomes 0x15.
        flags = static_cast<uint8_t>((flags & ~ME_FLAGS_FROM_OPTIONS) | ME_FLAGS_WITHOUT_OPTIONS);
    } else if (!gatesOpen) {
        // Closed gates leave both timeouts as they were, whereas a failed read sets them to 0.
        flags = static_cast<uint8_t>(flags & ~ME_FLAGS_FROM_OPTIONS);
    } else {
        flags = CopyFlag(flags, ME_FLAGS_OPTIONS_BYTE6, options[ME_OPTIONS_BYTE6]);
        flags = CopyFlag(flags, ME_FLAGS_OPTIONS_BYTE11, options[ME_OPTIONS_BYTE11]);
        policy->MeTimeout1 = MeTimeout(options[ME_OPTIONS_TIMEOUT1_SELECTOR]);
        policy->MeTimeout0 = MeTimeout(options[ME_OPTIONS_TIMEOUT0_SELECTOR]);
        flags = CopyFlag(flags, ME_FLAGS_OPTIONS_BYTE2, options[ME_OPTIONS_BYTE2]);
        flags = CopyFlag(flags, ME_FLAGS_OPTIONS_BYTE10, options[ME_OPTIONS_BYTE10]);
    }

    uint8_t extension[ME_EXTENSION_SIZE];
    const StatusCode extensionStatus =
        ReadVariableCleared(variables, u"MeBiosExtensionSetup",
                            &ME_BIOS_EXTENSION_SETUP_VARIABLE_GUID, sizeof(extension), extension);
    if (StatusIsError(extensionStatus)) {
        flags = ME_FLAGS_EXTENSION_BYTE8.Put(flags, 0);
        flags = ME_FLAGS_EXTENSION_BYTE10.Put(flags, 0);
    } else {
        flags = CopyFlag(flags, ME_FLAGS_EXTENSION_BYTE8, extension[ME_EXTENSION_BYTE8]);
        const bool byte10 = FLAG_BYTE_VALUE.Get(extension[ME_EXTENSION_BYTE10]) != 0;
        // Closed gates hold this flag at 0 even when byte 10 asks for it; an unreadable
        // "MeOptions" does not, and byte 10 then decides alone.
        flags = ME_FLAGS_EXTENSION_BYTE10.Put(flags, byte10 && (!optionsRead || gatesOpen));
    }
    policy->MeFlags = flags;

    // Later phases find it; a HOB that cannot be built costs them nothing this module checks.
    (void)BuildGuidDataHob(&ME_CONSTANT_HOB_GUID, &ME_CONSTANT_HOB_DATA,
                           sizeof(ME_CONSTANT_HOB_DATA));
    return extensionStatus;
}
