/*
 * Encodes a scenario's variables, profiles and deltas as file sections, and decodes a variable
 * store into a list. DefaultsFileContents starts each section with the profile list from
 * SectionBody, then adds a whole store from EncodeStore to the first section and offset and value
 * pairs to the later ones. DecodeVariableStore works on its own input and checks sizes before it
 * reads. The two directions share the header sizes and StartId but align differently: the encoder
 * by address in the file, the decoder by offset in the store.
 */
#include "firmware-volume/DefaultsFile.h"

#include "firmware-volume/FirmwareVolumeBuilder.h"

#include <cstring>

namespace vboard {
namespace {

constexpr uint16_t START_ID = 0x55AA;
constexpr uint8_t STORE_FORMATTED = 0x5A;
constexpr uint8_t STORE_HEALTHY = 0xFE;
constexpr uint8_t STATE_ERASED = 0xFF;
constexpr uint32_t FIELD_ERASED = 0xFFFFFFFF;
constexpr uint32_t VARIABLE_ALIGNMENT = 4;
constexpr uint32_t FILE_HEADER_BYTES = 24;
constexpr uint32_t SECTION_HEADER_BYTES = 4;    // size and type; DataOffset follows
constexpr uint32_t DATA_OFFSET_FIELD_BYTES = 2; // the payload's offset counts from after it
constexpr uint32_t PROFILE_ENTRY_BYTES = 4;
constexpr uint8_t DEFAULTS_SECTION_TYPE = 0x19; // not examined by the module

// Copies the value's bytes as they lie in memory, so on a little-endian host START_ID goes out as
// AA 55. A type with padding would carry its padding along.
template <typename T>
void Append(std::vector<uint8_t>& bytes, const T& value) {
    const auto* first = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof(T));
}

// Copies instead of casting the pointer, because fields may lie at unaligned offsets. It checks no
// bounds: the caller must know that the whole value fits.
template <typename T>
T Get(std::span<const uint8_t> bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The terminating NUL is part of the bytes and so of the name size stored: a two-letter name takes
// 6 bytes, an empty one 2.
std::vector<uint8_t> NameBytes(const std::u16string& name) {
    std::vector<uint8_t> bytes;
    for (const char16_t unit : name) {
        Append(bytes, static_cast<uint16_t>(unit));
    }
    Append(bytes, uint16_t{0});
    return bytes;
}

// The store with its header at `headerAddress` modulo 4 (variables are aligned by address).
std::vector<uint8_t> EncodeStore(const DefaultsScenario& defaults, uint32_t headerAddress) {
    const bool authenticated = defaults.format == VariableStoreFormat::Authenticated;
    const uint32_t headerBytes = authenticated ? AUTHENTICATED_HEADER_BYTES : NORMAL_HEADER_BYTES;
    std::vector<uint8_t> store(STORE_HEADER_BYTES, 0);
    // Counts from the header's address, not from the store's start. With the header at 54, its 28
    // bytes end at 82, so two erased bytes bring the first variable to 84.
    const auto alignVariable = [&] {
        while ((headerAddress + store.size()) % VARIABLE_ALIGNMENT != 0) {
            store.push_back(STATE_ERASED);
        }
    };
    for (const DefaultsVariable& variable : defaults.variables) {
        alignVariable();
        if (variable.state == STATE_ERASED) {
            // A header begun but never written: everything after its StartId is still erased.
            Append(store, START_ID);
            // The header keeps its full length, so a reader can step over it to the next variable.
            // The scenario's name and data for this variable are not written.
            store.insert(store.end(), headerBytes - sizeof(START_ID), STATE_ERASED);
            continue;
        }
        const std::vector<uint8_t> name = NameBytes(variable.name);
        Append(store, START_ID);
        Append(store, variable.state);
        Append(store, uint8_t{0});
        Append(store, variable.attributes);
        if (authenticated) {
            store.insert(store.end(), 8 + 16 + 4, 0); // monotonic count, time stamp, key index
        }
        Append(store, static_cast<uint32_t>(name.size()));
        Append(store, static_cast<uint32_t>(variable.data.size()));
        Append(store, variable.guid);
        store.insert(store.end(), name.begin(), name.end());
        store.insert(store.end(), variable.data.begin(), variable.data.end());
    }
    // The last variable gets no padding after it, but an empty store is still padded up to where
    // its first variable would start.
    if (defaults.variables.empty()) {
        alignVariable();
    }
    const Guid signature = authenticated ? AUTHENTICATED_STORE_SIGNATURE : NORMAL_STORE_SIGNATURE;
    std::memcpy(store.data(), &signature, sizeof(Guid));
    // The size is known only now; it counts the header, the padding and the variables. Header
    // bytes 22 to 27 keep the zeros they were created with.
    const auto size = static_cast<uint32_t>(store.size());
    std::memcpy(store.data() + 16, &size, 4);
    store[20] = STORE_FORMATTED;
    store[21] = STORE_HEALTHY;
    return store;
}

std::vector<uint8_t> SectionBody(const DefaultsSection& section) {
    std::vector<uint8_t> body;
    // The offset includes its own two bytes and ends where this body ends, which is where the
    // caller appends the payload: six profiles give 2 + 24 = 26.
    Append(body, static_cast<uint16_t>(DATA_OFFSET_FIELD_BYTES +
                                       PROFILE_ENTRY_BYTES * section.profiles.size()));
    for (const auto& [defaultId, profileId] : section.profiles) {
        Append(body, defaultId);
        Append(body, profileId);
    }
    return body;
}

} // namespace

std::vector<DefaultsVariable> DefaultDefaultsVariables() {
    constexpr Guid SETUP = {
        0xFB3B9ECE, 0x4ABA, 0x4933, {0xB4, 0x9D, 0xB4, 0xD6, 0x7D, 0x89, 0x23, 0x51}};
    constexpr Guid OS_PROFILE = {
        0xE59376D7, 0x2DD9, 0x42A3, {0x9E, 0xC8, 0x1D, 0x71, 0xD5, 0xE3, 0xC1, 0xEC}};
    return {{.name = u"PciePwrMgmt", .guid = SETUP, .data = {0x01}},
            {.name = u"OsProfile", .guid = OS_PROFILE, .data = {0x00, 0x00}}};
}

// The delta's offset 114 fits an authenticated store counted from its header: 28 bytes of store
// header, 2 of padding, 60 of variable header and 24 of name lead to the data byte of PciePwrMgmt,
// 1 by default and 0 here. Renaming that variable or changing the format moves the byte.
std::vector<DefaultsSection> DefaultDefaultsSections() {
    return {{.profiles = {{0, 0x42}, {0, 0x54}, {0, 0x55}, {0, 0x56}, {0, 0x57}, {0, 0x58}},
             .deltas = {}},
            {.profiles = {{0, 0x20}, {0, 0x70}, {0, 0x71}, {0, 0x72}}, .deltas = {{114, 0x00}}}};
}

std::vector<uint8_t> DefaultsFileContents(const DefaultsScenario& defaults) {
    // Raw bytes take the place of everything else: the scenario's sections and variables are then
    // ignored.
    if (defaults.raw) {
        return *defaults.raw;
    }
    std::vector<FirmwareSection> sections;
    for (size_t index = 0; index < defaults.sections.size(); ++index) {
        const DefaultsSection& section = defaults.sections[index];
        FirmwareSection built{.type = DEFAULTS_SECTION_TYPE, .body = SectionBody(section)};
        if (index == 0) {
            // The first section starts the file's contents, 8-byte aligned in the volume.
            const auto headerAddress =
                static_cast<uint32_t>(FILE_HEADER_BYTES + SECTION_HEADER_BYTES + built.body.size());
            const std::vector<uint8_t> store = EncodeStore(defaults, headerAddress);
            built.body.insert(built.body.end(), store.begin(), store.end());
        } else {
            for (const auto& [offset, value] : section.deltas) {
                Append(built.body, offset);
                Append(built.body, value);
            }
        }
        sections.push_back(std::move(built));
    }
    return FileFromSections(sections);
}

// No value means too few bytes for a header or an unknown signature; an empty list means a store
// in which no variable was found. A store whose first variable lies at 30, as in the defaults
// file, gives an empty list, since the walk finds padding at 28.
std::optional<std::vector<StoreVariable>> DecodeVariableStore(std::span<const uint8_t> store) {
    if (store.size() < STORE_HEADER_BYTES) {
        return std::nullopt;
    }
    const Guid signature = Get<Guid>(store, 0);
    const bool authenticated =
        std::memcmp(&signature, &AUTHENTICATED_STORE_SIGNATURE, sizeof(Guid)) == 0;
    if (!authenticated && std::memcmp(&signature, &NORMAL_STORE_SIGNATURE, sizeof(Guid)) != 0) {
        return std::nullopt;
    }
    const uint32_t headerBytes = authenticated ? AUTHENTICATED_HEADER_BYTES : NORMAL_HEADER_BYTES;
    // The name size follows StartId, state, a reserved byte and the attributes, at 8; the
    // authenticated header puts 28 more bytes in between, hence 36.
    const uint32_t sizesAt = authenticated ? 36 : 8;
    const uint64_t end = std::min<uint64_t>(Get<uint32_t>(store, 16), store.size());
    std::vector<StoreVariable> variables;
    // The loop condition guarantees that every fixed header field read below lies inside the
    // store.
    for (uint64_t at = STORE_HEADER_BYTES; at + headerBytes <= end;) {
        if (Get<uint16_t>(store, at) != START_ID) {
            break;
        }
        StoreVariable variable;
        variable.state = store[at + 2];
        variable.attributes = Get<uint32_t>(store, at + 4);
        const uint32_t nameSize = Get<uint32_t>(store, at + sizesAt);
        const uint32_t dataSize = Get<uint32_t>(store, at + sizesAt + 4);
        variable.guid = Get<Guid>(store, at + sizesAt + 8);
        // A field still all ones was never written, so the sizes cannot be relied on; the body
        // then counts as 0 and the walk moves on by the header alone.
        const bool blank = variable.state == STATE_ERASED || nameSize == FIELD_ERASED ||
                           dataSize == FIELD_ERASED || variable.attributes == FIELD_ERASED;
        // Added in 64 bits, so two large 32-bit sizes cannot wrap around and pass the check
        // against the end.
        const uint64_t body = blank ? 0 : uint64_t{nameSize} + dataSize;
        if (at + headerBytes + body > end) {
            break;
        }
        if (!blank) {
            const uint64_t name = at + headerBytes;
            // Takes whole units only, so an odd last byte is left out. The data still starts after
            // the full name size, even when a NUL ends the name early.
            for (uint64_t unit = 0; unit + 1 < nameSize; unit += 2) {
                const auto character = Get<char16_t>(store, name + unit);
                if (character == 0) {
                    break;
                }
                variable.name += character;
            }
            variable.data.assign(store.begin() + static_cast<ptrdiff_t>(name + nameSize),
                                 store.begin() + static_cast<ptrdiff_t>(name + body));
            variables.push_back(std::move(variable));
        }
        // Rounds up to the next multiple of 4 from the store's start: a normal header at 28 with
        // 24 bytes of name and 1 of data ends at 85, and the next is looked for at 88.
        at = (at + headerBytes + body + VARIABLE_ALIGNMENT - 1) / VARIABLE_ALIGNMENT *
             VARIABLE_ALIGNMENT;
    }
    return variables;
}

} // namespace vboard
