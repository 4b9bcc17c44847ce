/*
 * Works out from a boot's HOB list which default-variable profile applies and which HOBs hold the
 * default store and its normal-format copy. FindDefaultStore takes the profile from ProfileOf,
 * then walks the HOBs once in list order, decoding a store as it is met. That order carries
 * meaning: the first store found is the default one, and a copy counts if it comes later.
 * VariableNameText stands apart and serves the reports that print the decoded names.
 */
#include "DefaultStoreFindings.h"

#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <cstring>

namespace sim {

using vboard::AUTHENTICATED_STORE_SIGNATURE;
using vboard::BootRecord;
using vboard::DecodeVariableStore;
using vboard::HobRecord;
using vboard::NORMAL_STORE_SIGNATURE;
using vboard::StoreVariable;

namespace {

constexpr uint16_t BOARD_WITH_OS_PROFILES = 0x20;
constexpr uint16_t FIRST_OS_PROFILE = 0x70; // OsProfile 1; 2 and 3 follow
constexpr uint8_t OS_PROFILE_COUNT = 3;
constexpr size_t OS_PROFILE_READ_BYTES = 2; // a longer variable is not read
constexpr size_t BOARD_ID_OFFSET = 2;       // in PlatformInfo
// The module passes over a PlatformInfoHob whose data cannot hold the whole record.
constexpr size_t PLATFORM_INFO_BYTES = 10;

bool Named(const HobRecord& hob, const Guid& name) {
    return hob.type == HOB_TYPE_GUID_EXTENSION && hob.guid &&
           std::memcmp(&*hob.guid, &name, sizeof(Guid)) == 0;
}

// The first PlatformInfoHob long enough to read decides the result; a shorter one is passed over
// and the search goes on.
std::optional<uint16_t> ProfileOf(const BootRecord& boot) {
    for (const HobRecord& hob : boot.hobs) {
        if (Named(hob, PLATFORM_INFO_HOB_GUID) && hob.data.size() >= PLATFORM_INFO_BYTES) {
            // The id is stored low byte first: bytes 20 00 at offset 2 give 0x0020.
            const auto boardId = static_cast<uint16_t>(hob.data[BOARD_ID_OFFSET] |
                                                       hob.data[BOARD_ID_OFFSET + 1] << 8);
            // A variable that is absent, empty or longer than two bytes counts as 0, which is no
            // profile number, so the board id is then returned unchanged.
            const uint8_t os = boot.osProfile && !boot.osProfile->empty() &&
                                       boot.osProfile->size() <= OS_PROFILE_READ_BYTES
                                   ? boot.osProfile->front()
                                   : 0;
            // On board 0x20 an OsProfile of 2 gives 0x70 + 2 - 1 = 0x71, while 0 or 4 falls
            // through and gives 0x20.
            if (boardId == BOARD_WITH_OS_PROFILES && os >= 1 && os <= OS_PROFILE_COUNT) {
                return static_cast<uint16_t>(FIRST_OS_PROFILE + os - 1);
            }
            return boardId;
        }
    }
    return std::nullopt;
}

} // namespace

std::string VariableNameText(const std::u16string& name) {
    std::string text;
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t point = name[i];
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < name.size()) {
            // Joins a surrogate pair and steps past its second unit: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80. The length test above
            // keeps the extra step inside the string.
            point = 0x10000 + ((point - 0xD800) << 10) + (name[++i] - 0xDC00);
        }
        if (point < 0x80) {
            text += static_cast<char>(point);
        } else if (point < 0x800) {
            text += static_cast<char>(0xC0 | point >> 6);
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            text += static_cast<char>(0xE0 | point >> 12);
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | point >> 18);
            text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return text;
}

DefaultStoreFindings FindDefaultStore(const BootRecord& boot) {
    DefaultStoreFindings findings;
    findings.profileId = ProfileOf(boot);
    bool authenticated = false;
    for (const HobRecord& hob : boot.hobs) {
        if (!findings.hob) {
            if (Named(hob, AUTHENTICATED_STORE_SIGNATURE) || Named(hob, NORMAL_STORE_SIGNATURE)) {
                findings.hob = hob.data;
                // A store that does not decode leaves the list empty but keeps the HOB's bytes, so
                // a report can still show that it was there.
                findings.variables =
                    DecodeVariableStore(hob.data).value_or(std::vector<StoreVariable>{});
                // Remembered because a later normal-format store is a copy only after an
                // authenticated default. When the default is itself normal-format, the rest of the
                // walk changes nothing.
                authenticated = Named(hob, AUTHENTICATED_STORE_SIGNATURE);
            }
        } else if (authenticated && Named(hob, NORMAL_STORE_SIGNATURE)) {
            findings.convertedHob = hob.data;
            findings.converted =
                DecodeVariableStore(hob.data).value_or(std::vector<StoreVariable>{});
            break;
        }
    }
    return findings;
}

} // namespace sim
