/*
 * Turns a TOML scenario file into a Scenario, starting from a base whose fields stay as they are
 * where the file is silent. Tables of rules tie each accepted dotted key to a text saying what it
 * expects and a function that checks the value and stores it. ReadTable walks the parsed document
 * against such a table, and ReadEntries does the same for each entry of an array of tables. Checks
 * that involve several keys run after the walk, from the list of keys seen. Rejected input is
 * thrown as a ScenarioError with a one-line message.
 */
#include "scenario/ScenarioToml.h"

#include "devices/FruImage.h"
#include "devices/GpioLayout.h"
#include "devices/SpdImage.h"
#include "foundation/HobList.h"
#include "scenario/OneLine.h"
#include "scenario/PiNames.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace vboard {

namespace {

// GUID HOB lengths are 16-bit and 8-byte multiples: at most 0xFFF8 with the 24-byte header.
constexpr size_t MAX_HOB_DATA = MAX_HOB_LENGTH - sizeof(HobGuidType);
// The limits are int64_t because TOML integers are: a value is compared in 64 bits and narrowed
// afterwards, so 0x100000000 is refused instead of becoming 0.
constexpr int64_t U32_MAX = std::numeric_limits<uint32_t>::max();
// The TSC rates a virtual processor may count at. These mirror the range in which the module
// trusts a TSC-frequency HOB (10 MHz to 20 GHz): a processor outside it is one the module would
// not believe either. Stated here on their own, since the board shares nothing with the module
// but the PI definitions.
constexpr int64_t TSC_HZ_MIN = 10'000'000;
// The expectation text of cpu.tsc_hz repeats both limits in digits; change them together.
constexpr int64_t TSC_HZ_MAX = 20'000'000'000;

// A key or value from the file as a message quotes it: on one line, and with its backslashes
// doubled so that an escaped control character cannot be mistaken for the text "\n".
std::string Escaped(std::string_view text) {
    // Backslashes have to be doubled before OneLine runs, since doubling afterwards would also hit
    // the ones OneLine adds. A real newline then shows with one backslash before the n, and a
    // typed backslash and n with two.
    std::string doubled;
    for (const char c : text) {
        doubled += c == '\\' ? "\\\\" : std::string(1, c);
    }
    return OneLine(doubled);
}

// Cuts before escaping, so an escape sequence is never split and the 40 counts the value's own
// bytes. A value of 41 bytes shows as its first 40 and "...".
std::string Quoted(std::string_view text) {
    constexpr size_t SHOWN = 40;
    return "\"" + Escaped(text.substr(0, SHOWN)) + (text.size() > SHOWN ? "...\"" : "\"");
}

// Gives the "got ..." half of a message. Strings are quoted and shortened, numbers and booleans
// are shown by value, and tables, arrays and dates are only named.
std::string Describe(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return Quoted(node.as_string()->get());
    case toml::node_type::integer:
        return std::to_string(node.as_integer()->get());
    case toml::node_type::floating_point: {
        // A stream prints 1.5 as "1.5", where std::to_string would give "1.500000".
        std::ostringstream text;
        text << node.as_floating_point()->get();
        return "the number " + text.str();
    }
    case toml::node_type::boolean:
        return node.as_boolean()->get() ? "true" : "false";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

// Where the reader is: the file, and inside an array of tables which entry.
struct Context {
    // A view, so the name passed to ParseScenarioToml must outlive the contexts made while
    // reading.
    std::string_view source;
    std::string scope; // "" at the top level, "[[variable]] entry 2" inside an entry

    // Builds "source:line: scope: message", for example "lab.toml:12: [[variable]] entry 2:
    // missing key ...". OneLine is applied to the whole text, so control characters in the source
    // name are escaped as well.
    [[noreturn]] void Fail(const toml::source_region& region, const std::string& message) const {
        throw ScenarioError(OneLine(std::string(source) + ":" + std::to_string(region.begin.line) +
                                    ": " + (scope.empty() ? "" : scope + ": ") + message));
    }
};

// A value found under a known key, with what that key expects.
class Value {
public:
    // Keeps references to the node and the context and views of both texts, so a Value must not
    // outlive them. The readers create one for a single rule call or loop step.
    Value(const toml::node& node, std::string_view key, std::string_view expected,
          const Context& context)
        : node_(node), key_(key), expected_(expected), context_(context) {}

    const toml::node& node() const { return node_; }
    const Context& context() const { return context_; }

    // The standard complaint: what the key expects, what the file gave and, when `why` is not
    // empty, the reason in brackets. Being noreturn, it lets the getters below go on using the
    // node without an else branch.
    [[noreturn]] void Fail(std::string_view why = {}) const {
        context_.Fail(node_.source(), "key '" + Escaped(key_) + "': expected " +
                                          std::string(expected_) + ", got " + Describe(node_) +
                                          (why.empty() ? "" : " (" + std::string(why) + ")"));
    }

    // The type is tested first because as_string() returns null for a node of another type. The
    // other getters follow the same pattern.
    std::string String() const {
        if (!node_.is_string()) {
            Fail();
        }
        return node_.as_string()->get();
    }

    // Both bounds are inclusive, and a float such as 1.0 is refused, not converted. Callers narrow
    // the result without another test, so the bounds they pass must fit the field they store it
    // in.
    int64_t Integer(int64_t min, int64_t max) const {
        if (!node_.is_integer()) {
            Fail();
        }
        const int64_t value = node_.as_integer()->get();
        if (value < min || value > max) {
            Fail("out of range");
        }
        return value;
    }

    bool Boolean() const {
        if (!node_.is_boolean()) {
            Fail();
        }
        return node_.as_boolean()->get();
    }

    // Two digits make a byte, high nibble first: "01ff" gives 0x01, 0xFF. An empty string is
    // accepted and gives no bytes. Spaces and an "0x" prefix are refused, as their characters are
    // not hex digits.
    std::vector<uint8_t> Hex() const {
        const std::string text = String();
        if (text.size() % 2 != 0) {
            Fail("odd number of digits");
        }
        std::vector<uint8_t> bytes;
        bytes.reserve(text.size() / 2);
        for (size_t i = 0; i < text.size(); i += 2) {
            const int high = HexDigit(text[i]);
            const int low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0) {
                // Positions count from 1. In "01g0" the pair at i = 2 fails on its high digit, so
                // the message says 3.
                Fail("not a hex digit at position " + std::to_string(high < 0 ? i + 1 : i + 2));
            }
            bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        return bytes;
    }

    Guid GuidValue() const {
        const auto guid = ParseGuid(String());
        if (!guid) {
            Fail();
        }
        return *guid;
    }

private:
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    const toml::node& node_;
    std::string_view key_;
    std::string_view expected_;
    const Context& context_;
};

// Required is enforced by ReadEntries alone, once an entry has been read; ReadTable does not
// complain about a key that is missing.
enum class Presence { Optional, Required };

// One accepted key: its dotted path below the table being read, what it takes, how it applies.
template <typename Target>
struct Rule {
    // Views, so the texts must live as long as the table. ReadTable also keeps `key` in its list
    // of seen keys after the rule has run.
    std::string_view key;
    std::string_view expected;
    // A plain function pointer, so the lambdas in the tables cannot capture anything: what they
    // need has to come through `value` and `target`.
    void (*apply)(const Value& value, Target& target);
    Presence presence = Presence::Optional;
};

// Lists the full dotted paths in table order, for the message about an unknown key.
template <typename Target>
std::string KeyList(std::span<const Rule<Target>> rules) {
    std::string list;
    for (const auto& rule : rules) {
        list += (list.empty() ? "" : ", ") + std::string(rule.key);
    }
    return list;
}

// Tells whether `path` is a table on the way to some rule. The character after the prefix has to
// be a dot: "boot" leads to "boot.mode", but "boo" does not, although the key starts with it. The
// size test comes first so that the index lies within the key.
template <typename Target>
bool HasKeysBelow(std::span<const Rule<Target>> rules, std::string_view path) {
    for (const auto& rule : rules) {
        if (rule.key.size() > path.size() && rule.key.starts_with(path) &&
            rule.key[path.size()] == '.') {
            return true;
        }
    }
    return false;
}

// A key goes one of three ways: it has a rule, it leads to deeper rules and is entered as a table,
// or it is unknown and fails. toml++ iterates a table in key order, not file order, so a rule must
// not depend on where its key stands in the file, and the fault reported first need not be the
// topmost one. `seen` gathers the matched keys across the whole recursion.
template <typename Target>
void ReadTable(const toml::table& table, std::span<const Rule<Target>> rules, Target& target,
               const Context& context, const std::string& prefix,
               std::vector<std::string_view>& seen) {
    for (const auto& [key, node] : table) {
        // The path is rebuilt from the top at each level, so mode = 0 under [boot] and a bare
        // boot.mode = 0 both arrive as "boot.mode".
        const std::string path =
            prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
        if (key.str().find('.') != std::string_view::npos) {
            // Only bare dotted keys and [tables] make a path; "boot.mode" is one key of its own.
            context.Fail(key.source(), "key '" + Escaped(prefix.empty() ? "" : prefix + ".") +
                                           Quoted(key.str()) +
                                           "': a quoted key may not hold a dot; write the path "
                                           "unquoted, e.g. '" +
                                           Escaped(path) + "' or a [table]");
        }
        const Rule<Target>* rule = nullptr;
        for (const auto& candidate : rules) {
            if (candidate.key == path) {
                rule = &candidate;
            }
        }
        // The rule is tried first and gets the whole node, even when that is a table. This is how
        // cpu.msr works: its keys are MSR numbers, not names in the rule table, and its own
        // function reads them.
        if (rule != nullptr) {
            rule->apply(Value(node, rule->key, rule->expected, context), target);
            seen.push_back(rule->key);
        } else if (HasKeysBelow(rules, path)) {
            // Catches a plain value where a table belongs, such as boot = 1; as_table() would
            // return null for it below.
            if (!node.is_table()) {
                context.Fail(node.source(), "key '" + Escaped(path) + "': expected a table [" +
                                                Escaped(path) + "], got " + Describe(node));
            }
            ReadTable(*node.as_table(), rules, target, context, path, seen);
        } else {
            context.Fail(key.source(),
                         "unknown key '" + Escaped(path) + "'; expected one of: " + KeyList(rules));
        }
    }
}

// An array of tables such as [[variable]]: each entry is read into a fresh Item and handed on.
template <typename Item, typename Add>
void ReadEntries(const Value& value, std::string_view tableName, std::span<const Rule<Item>> rules,
                 Add add) {
    // is_array_of_tables() is false for an empty array too, so variable = [] fails here.
    // MemoryResources, which allows an empty array, deals with it before calling this.
    const toml::array* entries = value.node().as_array();
    if (entries == nullptr || !entries->is_array_of_tables()) {
        value.Fail();
    }
    for (size_t i = 0; i < entries->size(); ++i) {
        const toml::table& table = *entries->get(i)->as_table();
        // Each entry gets a context of its own, so that a fault inside it is reported with its
        // table name and its number, counted from 1.
        const Context context{value.context().source,
                              "[[" + std::string(tableName) + "]] entry " + std::to_string(i + 1)};
        // Starts from the struct's defaults, so an optional key that is left out keeps its default
        // (attributes 0x7, for instance) and nothing carries over from the entry before.
        Item item{};
        std::vector<std::string_view> seen;
        ReadTable(table, rules, item, context, "", seen);
        // Runs after the whole entry has been read, since keys may come in any order. A missing
        // key has no line of its own, so the message points at the entry.
        for (const auto& rule : rules) {
            if (rule.presence == Presence::Required &&
                std::find(seen.begin(), seen.end(), rule.key) == seen.end()) {
                context.Fail(table.source(), "missing key '" + std::string(rule.key) + "' (" +
                                                 std::string(rule.expected) + ")");
            }
        }
        add(std::move(item));
    }
}

// toml++ hands over valid UTF-8 only.
std::u16string Utf16(std::string_view utf8) {
    std::u16string text;
    for (size_t i = 0; i < utf8.size();) {
        // Handles one code point per turn: the lead byte tells how many continuation bytes follow,
        // and each of those adds six bits. The bytes C3 A9 give (0xC3 & 0x1F) << 6 | 0x29 = 0xE9.
        // Nothing here detects malformed sequences; the loop relies on valid input.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // 0x3F >> extra masks the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
            point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += extra + 1;
        if (point >= 0x10000) {
            // A point beyond 16 bits becomes a surrogate pair. U+1F600 leaves 0xF600, whose upper
            // bits (0x3D) give 0xD83D and whose lower ten (0x200) give 0xDE00.
            point -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (point >> 10));
            text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            text += static_cast<char16_t>(point);
        }
    }
    return text;
}

constexpr std::string_view HEX_EXPECTED = "a hex string of even length, e.g. \"01ff\"";
constexpr std::string_view GUID_EXPECTED =
    "a GUID in registry form, e.g. \"54C61C94-287D-4DC5-99D5-D38D1A53AE6B\"";

// A UEFI variable name: not empty, no NUL inside, stored as UTF-16.
std::u16string VariableName(const Value& value) {
    const std::string name = value.String();
    // A TOML string can hold a NUL through an escape, and a reader of NUL-terminated names would
    // see such a name cut short.
    if (name.empty() || name.find('\0') != std::string::npos) {
        value.Fail();
    }
    return Utf16(name);
}

// Only `attributes` may be left out of an entry. `data` has to be given even for a variable
// without any, as an empty string.
constexpr Rule<ScenarioVariable> VARIABLE_RULES[] = {
    {"name", "a non-empty variable name without NUL",
     [](const Value& value, ScenarioVariable& variable) { variable.name = VariableName(value); },
     Presence::Required},
    {"guid", GUID_EXPECTED,
     [](const Value& value, ScenarioVariable& variable) { variable.guid = value.GuidValue(); },
     Presence::Required},
    {"data", HEX_EXPECTED,
     [](const Value& value, ScenarioVariable& variable) { variable.data = value.Hex(); },
     Presence::Required},
    {"attributes", "an integer 0..0xFFFFFFFF",
     [](const Value& value, ScenarioVariable& variable) {
         variable.attributes = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
};

constexpr Rule<ScenarioHob> HOB_RULES[] = {
    {"guid", GUID_EXPECTED,
     [](const Value& value, ScenarioHob& hob) { hob.guid = value.GuidValue(); },
     Presence::Required},
    {"data", "a hex string of even length, at most 65504 bytes",
     [](const Value& value, ScenarioHob& hob) {
         hob.data = value.Hex();
         // 0xFFF8 less the 24-byte header is 65504, the figure in the expectation text above. It
         // is a multiple of 8, so rounding the data up cannot take a HOB past the limit.
         if (hob.data.size() > MAX_HOB_DATA) {
             value.Fail("too long for a HOB");
         }
     },
     Presence::Required},
};

// An [[spd]] entry as written: the image given as bytes or by its DRAM type.
struct SpdEntry {
    SpdModuleScenario module;
    // Both stay optional so that the spd rule can tell which one the file gave: both together are
    // an error, and neither means DDR4.
    std::optional<std::vector<uint8_t>> image;
    std::optional<DramType> type;
};

constexpr Rule<SpdEntry> SPD_RULES[] = {
    {"slot", "an integer 0..3",
     [](const Value& value, SpdEntry& entry) {
         entry.module.slot = static_cast<uint8_t>(value.Integer(0, 3));
     },
     Presence::Required},
    {"address", "an integer 0..0xFE (8-bit SMBus address, bit 0 clear)",
     [](const Value& value, SpdEntry& entry) {
         const int64_t address = value.Integer(0, 0xFE);
         // An 8-bit SMBus address carries the 7-bit address in bits 7..1, so 0xA0 stands for 0x50
         // and an odd number would include the read flag.
         if ((address & 1) != 0) {
             value.Fail("bit 0 is the read bit");
         }
         entry.module.address = static_cast<uint8_t>(address);
     }},
    {"image", "a hex string of even length, at most 512 bytes",
     [](const Value& value, SpdEntry& entry) {
         entry.image = value.Hex();
         if (entry.image->size() > SPD_EEPROM_SIZE) {
             value.Fail("longer than the 512-byte EEPROM");
         }
     }},
    {"type", "\"ddr4\", \"ddr3\", \"lpddr3\" or \"lpddr4\"",
     [](const Value& value, SpdEntry& entry) {
         entry.type = DramTypeFromName(value.String());
         // The type is empty when the name is not a known one; the failure then lists the accepted
         // names from the expectation text.
         if (!entry.type) {
             value.Fail();
         }
     }},
};

// The board places every scenario HOB before the module runs, so together they must fit in the
// HOB list. Names the data of the first entry of the file that does not fit.
void CheckHobsFit(const Value& value, const std::vector<ScenarioHob>& hobs) {
    // Call this only after ReadEntries has accepted the same value: the unchecked conversions here
    // rely on an array of tables that each have a `data` key.
    const toml::array& entries = *value.node().as_array();
    // The base's HOBs come first in `hobs`, followed by the file's in order. With 2 from the base
    // and 3 from the file, index 3 is the file's entry 2.
    const size_t firstFromFile = hobs.size() - entries.size();
    uint64_t length = 0;
    for (size_t i = 0; i < hobs.size(); ++i) {
        length += GuidHobLength(hobs[i].data.size());
        if (length > BOARD_HOB_ROOM) {
            // If the base's HOBs alone are too long, the file's first entry is named, since the
            // base has no line to point at.
            const size_t entry = i < firstFromFile ? 0 : i - firstFromFile;
            const Context context{value.context().source,
                                  "[[hob]] entry " + std::to_string(entry + 1)};
            const toml::node* data = entries.get(entry)->as_table()->get("data");
            context.Fail(data->source(),
                         "key 'data': expected data that fits in the HOB list with the HOBs "
                         "before it (" +
                             std::to_string(BOARD_HOB_ROOM) +
                             " bytes in all, each HOB 24 bytes and its data rounded up to 8), "
                             "got " +
                             std::to_string(length) + " bytes with this entry");
        }
    }
}

// Name and GUID together identify a variable. A match is overwritten in place, so a file can
// replace a variable of the base, and of two equal entries in one file the later wins. Without a
// match the variable goes to the end.
void AddVariable(Scenario& scenario, ScenarioVariable variable) {
    for (auto& existing : scenario.variables) {
        if (existing.name == variable.name &&
            std::memcmp(&existing.guid, &variable.guid, sizeof(Guid)) == 0) {
            existing = std::move(variable);
            return;
        }
    }
    scenario.variables.push_back(std::move(variable));
}

// The result is never empty, because a bad value throws. The optional type lets rules assign it
// straight to optional fields, and it is why rules with a plain field can dereference it without a
// test.
std::optional<uint32_t> Uint32(const Value& value, int64_t min) {
    return static_cast<uint32_t>(value.Integer(min, U32_MAX));
}

constexpr std::string_view FRU_NAME_EXPECTED = "a string of at most 63 bytes";

// A FRU field's type/length byte holds at most 63.
std::string FruName(const Value& value) {
    std::string name = value.String();
    // size() counts UTF-8 bytes, so a name with accented letters reaches the limit before it has
    // 63 characters.
    if (name.size() > FRU_FIELD_MAX_LENGTH) {
        value.Fail("too long for a FRU field");
    }
    return name;
}

// The whole EEPROM image leaves nothing for the names to describe.
void CheckFruKeys(const toml::table& document, const std::vector<std::string_view>& seen,
                  const Context& context) {
    // Goes by the keys the file gave and not by the scenario's contents: a raw image may also come
    // from the base, and there a name in the file is allowed to replace it.
    const auto given = [&](std::string_view key) {
        return std::find(seen.begin(), seen.end(), key) != seen.end();
    };
    if (given("fru.raw") && (given("fru.product") || given("fru.manufacturer"))) {
        context.Fail(document.at_path("fru.raw").node()->source(),
                     "key 'fru.raw' gives the whole EEPROM; 'fru.product' and "
                     "'fru.manufacturer' are not allowed with it");
    }
}

constexpr std::string_view OWNERSHIP_EXPECTED =
    "a table of pad ids to ownership codes, e.g. { 0x0101000F = 1 }";

// Keys are pad ids of either PCH series' layout ("0x0101000F"), values 2-bit ownership codes.
std::map<uint32_t, uint8_t> PadOwnership(const Value& value) {
    const toml::table* table = value.node().as_table();
    if (table == nullptr) {
        value.Fail();
    }
    // Starts empty, so a table in the file replaces the base's ownership map as a whole.
    std::map<uint32_t, uint8_t> ownership;
    std::map<uint32_t, const toml::key*> spellings; // a pad id may be spelt in either case
    for (const auto& [key, node] : *table) {
        const std::string text(key.str());
        uint32_t padId = 0;
        const char* end = text.data() + text.size();
        // from_chars in base 16 does not take an "0x" prefix, so the prefix is checked here and
        // skipped. A key without it gets a failed result made by hand and ends in the same error
        // below.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const auto parsed = hex ? std::from_chars(text.data() + 2, end, padId, 16)
                                : std::from_chars_result{text.data(), std::errc::invalid_argument};
        const std::string path = "gpio.ownership." + text;
        // Three ways to fail: no number at all, characters left over after the number, or a number
        // that belongs to no pad group.
        if (parsed.ec != std::errc{} || parsed.ptr != end || !FindGpioPadGroup(padId)) {
            value.context().Fail(key.source(), "key '" + Escaped(path) +
                                                   "': expected a pad id such as 0x0101000F "
                                                   "(group 0x100..0x109 or 0x200..0x207)");
        }
        // TOML itself sees 0x0101000F and 0x0101000f as two different keys, so the parser's own
        // test for duplicates does not catch this.
        if (const auto earlier = spellings.find(padId); earlier != spellings.end()) {
            // The table is in key order; name the later of the two lines.
            const toml::key& other = *earlier->second;
            const bool keyLater = other.source().begin < key.source().begin;
            const toml::key& later = keyLater ? key : other;
            const toml::key& first = keyLater ? other : key;
            value.context().Fail(later.source(), "key 'gpio.ownership." + Escaped(later.str()) +
                                                     "': expected each pad once, got the pad of '" +
                                                     Escaped(first.str()) + "' (line " +
                                                     std::to_string(first.source().begin.line) +
                                                     ") again");
        }
        spellings.emplace(padId, &key);
        // A Value for the single entry makes a bad code fail with the pad's full path, its own
        // line and the range 0..3.
        const Value code(node, path, "an ownership code 0..3", value.context());
        ownership[padId] = static_cast<uint8_t>(code.Integer(0, 3));
    }
    return ownership;
}

std::vector<uint8_t> ExpanderAddresses(const Value& value) {
    const toml::array* array = value.node().as_array();
    if (array == nullptr) {
        value.Fail();
    }
    std::vector<uint8_t> addresses;
    for (const toml::node& element : *array) {
        // 7-bit I2C addresses below 0x08 and above 0x77 are reserved on the bus. With a Value per
        // element, the message quotes the bad element and not the whole array. An empty array
        // passes and means that no expander answers.
        const Value address(element, "i2c.expanders", "7-bit addresses 0x08..0x77",
                            value.context());
        addresses.push_back(static_cast<uint8_t>(address.Integer(0x08, 0x77)));
    }
    return addresses;
}

// An array of [a, b] integer pairs, a within [0, firstMax] and b within [0, secondMax].
std::vector<std::pair<uint16_t, uint16_t>> IntegerPairs(const Value& value, int64_t firstMax,
                                                        int64_t secondMax) {
    // The pairs are 16 bits wide, so neither maximum may exceed 0xFFFF. The array [[114, 0]] gives
    // the one pair (114, 0).
    const toml::array* items = value.node().as_array();
    if (items == nullptr) {
        value.Fail();
    }
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    for (const toml::node& item : *items) {
        const toml::array* pair = item.as_array();
        // The order of the tests matters: the size is known to be 2 before get(1) is used, and
        // both types are known before as_integer() is dereferenced below.
        if (pair == nullptr || pair->size() != 2 || !pair->get(0)->is_integer() ||
            !pair->get(1)->is_integer()) {
            value.Fail("each entry a pair of integers");
        }
        const int64_t first = pair->get(0)->as_integer()->get();
        const int64_t second = pair->get(1)->as_integer()->get();
        if (first < 0 || first > firstMax || second < 0 || second > secondMax) {
            value.Fail("out of range");
        }
        pairs.emplace_back(static_cast<uint16_t>(first), static_cast<uint16_t>(second));
    }
    return pairs;
}

// `state` and `attributes` may be left out; the entry is then a present variable (0x3F) with
// attributes 0x7.
constexpr Rule<DefaultsVariable> DEFAULTS_VARIABLE_RULES[] = {
    {"name", "a non-empty variable name without NUL",
     [](const Value& value, DefaultsVariable& variable) { variable.name = VariableName(value); },
     Presence::Required},
    {"guid", GUID_EXPECTED,
     [](const Value& value, DefaultsVariable& variable) { variable.guid = value.GuidValue(); },
     Presence::Required},
    {"data", HEX_EXPECTED,
     [](const Value& value, DefaultsVariable& variable) { variable.data = value.Hex(); },
     Presence::Required},
    {"state", "an integer 0..0xFF (0x3F present, 0xFF a header never written)",
     [](const Value& value, DefaultsVariable& variable) {
         variable.state = static_cast<uint8_t>(value.Integer(0, 0xFF));
     }},
    {"attributes", "an integer 0..0xFFFFFFFF",
     [](const Value& value, DefaultsVariable& variable) {
         variable.attributes = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
};

// Neither key is required, so a section may complete profiles without changing the store. That the
// first section has no deltas cannot be judged from a single entry; CheckDefaultsKeys does it
// later.
constexpr Rule<DefaultsSection> DEFAULTS_SECTION_RULES[] = {
    {"profiles", "an array of [default_id, profile_id] pairs of integers 0..0xFFFF",
     [](const Value& value, DefaultsSection& section) {
         for (const auto& [defaultId, profileId] : IntegerPairs(value, 0xFFFF, 0xFFFF)) {
             section.profiles.push_back({defaultId, profileId});
         }
     }},
    {"deltas", "an array of [offset, value] pairs, offset 0..0xFFFF and value 0..0xFF",
     [](const Value& value, DefaultsSection& section) {
         for (const auto& [offset, byte] : IntegerPairs(value, 0xFFFF, 0xFF)) {
             // The cast loses nothing, as IntegerPairs was given 0xFF as the second maximum.
             section.deltas.emplace_back(offset, static_cast<uint8_t>(byte));
         }
     }},
};

// The raw file leaves nothing for the store's description; the first section holds the base
// store, so its deltas would have no store to apply to.
void CheckDefaultsKeys(const toml::table& document, const std::vector<std::string_view>& seen,
                       const Scenario& scenario, const Context& context) {
    const auto given = [&](std::string_view key) {
        return std::find(seen.begin(), seen.end(), key) != seen.end();
    };
    // `defaults.present` is not among the excluded keys: it may stand beside the raw contents.
    if (given("defaults.raw") &&
        (given("defaults.variable") || given("defaults.section") || given("defaults.format"))) {
        context.Fail(document.at_path("defaults.raw").node()->source(),
                     "key 'defaults.raw' gives the whole file; 'defaults.format', "
                     "[[defaults.variable]] and [[defaults.section]] are not allowed with it");
    }
    // Asks first whether the file gave the key. Only then is front() the file's entry 1, because
    // the rule clears the base's sections before reading, and only then is there a line to point
    // at.
    if (given("defaults.section") && !scenario.defaults.sections.empty() &&
        !scenario.defaults.sections.front().deltas.empty()) {
        const toml::node* first = document.at_path("defaults.section").as_array()->get(0);
        context.Fail(first->source(),
                     "[[defaults.section]] entry 1: key 'deltas': the first section holds the base "
                     "store; deltas belong to the sections after it");
    }
}

// Built at start-up from the name table. It must stay above SCENARIO_RULES, which keeps a view of
// it: objects of one source file are initialised in the order of their definition.
const std::string BOOT_MODE_EXPECTED =
    "an integer 0..0xFF or a boot-mode name (" + BootModeNameList() + ")";

// A number of exactly `text`'s hexadecimal digits.
std::optional<unsigned> HexNumber(std::string_view text) {
    // from_chars stops at the first character it cannot use, so the end is compared too; otherwise
    // "1G" would pass as 1. Empty text is an error.
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// "00:1F.4": bus 00, device 00..1F, function 0..7, in hexadecimal digits.
std::optional<PciFunctionId> ParsePciFunction(std::string_view text) {
    // The fixed length makes every position below valid. In "00:1F.4" positions 3 and 4 hold the
    // device (0x1F is 31), 5 the dot and 6 the function.
    if (text.size() != 7 || text.substr(0, 3) != "00:" || text[5] != '.') {
        return std::nullopt;
    }
    const auto device = HexNumber(text.substr(3, 2));
    const auto function = HexNumber(text.substr(6, 1));
    // Two hex digits reach 0xFF and one reaches 0xF, more than the 5 bits of a PCI device number
    // and the 3 bits of a function number.
    if (!device || !function || *device > 0x1F || *function > 7) {
        return std::nullopt;
    }
    return PciFunctionId{static_cast<uint8_t>(*device), static_cast<uint8_t>(*function)};
}

std::vector<PciFunctionId> PciFunctions(const Value& value) {
    const toml::array* items = value.node().as_array();
    if (items == nullptr) {
        value.Fail();
    }
    std::vector<PciFunctionId> functions;
    for (const toml::node& item : *items) {
        // Each earlier element was either added or threw, so the size plus one is this element's
        // position, counted from 1.
        const std::string element = "element " + std::to_string(functions.size() + 1);
        const auto* text = item.as_string();
        const auto function = text != nullptr ? ParsePciFunction(text->get()) : std::nullopt;
        if (!function) {
            value.Fail(element + " is not a function \"00:DD.F\"");
        }
        // Compared after parsing, so "00:1f.4" counts as a repeat of "00:1F.4".
        if (std::ranges::find(functions, *function) != functions.end()) {
            value.Fail(element + " names a function again");
        }
        functions.push_back(*function);
    }
    return functions;
}

// An array of integers, each within [min, max].
std::vector<int64_t> Integers(const Value& value, int64_t min, int64_t max) {
    // An empty array is accepted and gives an empty vector, which is how me.absent = [] says that
    // no function is missing. A caller that needs a certain count checks it itself.
    const toml::array* items = value.node().as_array();
    if (items == nullptr) {
        value.Fail();
    }
    std::vector<int64_t> numbers;
    for (const toml::node& item : *items) {
        const auto* number = item.as_integer();
        if (number == nullptr) {
            value.Fail("element " + std::to_string(numbers.size() + 1) + " is not an integer");
        }
        if (number->get() < min || number->get() > max) {
            value.Fail("element " + std::to_string(numbers.size() + 1) + " out of range");
        }
        numbers.push_back(number->get());
    }
    return numbers;
}

// "0x1FB": a hexadecimal number with its prefix and at most `digits` digits.
std::optional<uint64_t> PrefixedHex(std::string_view text, size_t digits) {
    // Asks for at least one digit and at most `digits`. The callers pass 8, 2 and 16, so the
    // number fits the 32, 8 or 64 bits they store it in, and from_chars cannot overflow.
    if (text.size() < 3 || text.size() > 2 + digits || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data() + 2, end, number, 16);
    if (parsed.ec != std::errc{} || parsed.ptr != end) {
        return std::nullopt;
    }
    return number;
}

constexpr std::string_view MSR_TABLE_EXPECTED =
    "a table of MSR numbers to values, e.g. { \"0x1FB\" = 0xE0 }";
constexpr std::string_view MSR_VALUE_EXPECTED =
    "an integer 0..0x7FFFFFFFFFFFFFFF or a string \"0x\" with up to 16 hex digits";

// Keys are MSR numbers in hexadecimal ("0x1FB"); values 64-bit. A TOML integer stops at 2^63 - 1,
// so a value with bit 63 is given as a hex string.
std::map<uint32_t, uint64_t> MsrValues(const Value& value) {
    const toml::table* table = value.node().as_table();
    if (table == nullptr) {
        value.Fail();
    }
    // Starts empty, so the file's table replaces the base's MSRs as a whole; an MSR it does not
    // name goes back to its power-on value.
    std::map<uint32_t, uint64_t> msrs;
    for (const auto& [key, node] : *table) {
        const std::string path = "cpu.msr." + std::string(key.str());
        const auto index = PrefixedHex(key.str(), 8);
        if (!index) {
            value.context().Fail(key.source(), "key '" + path +
                                                   "': expected an MSR number such as \"0x1FB\" "
                                                   "(0x0..0xFFFFFFFF)");
        }
        const Value msr(node, path, MSR_VALUE_EXPECTED, value.context());
        // A string has to be prefixed hex. Any other type goes to Integer(), which refuses what is
        // not an integer, and negative numbers with it.
        if (node.is_string()) {
            const auto number = PrefixedHex(msr.String(), 16);
            if (!number) {
                msr.Fail();
            }
            msrs[static_cast<uint32_t>(*index)] = *number;
        } else {
            msrs[static_cast<uint32_t>(*index)] =
                static_cast<uint64_t>(msr.Integer(0, std::numeric_limits<int64_t>::max()));
        }
    }
    return msrs;
}

constexpr std::string_view CMOS_TABLE_EXPECTED =
    "a table of CMOS indexes to bytes, e.g. { \"0x40\" = 0x03 }";

// Keys are CMOS RAM indexes in hexadecimal ("0x40"), 0x0E..0xFF: below them lie the clock's
// registers. Values are bytes.
std::map<uint8_t, uint8_t> CmosBytes(const Value& value) {
    const toml::table* table = value.node().as_table();
    if (table == nullptr) {
        value.Fail();
    }
    std::map<uint8_t, uint8_t> bytes;
    for (const auto& [key, node] : *table) {
        const std::string path = "memory.cmos." + std::string(key.str());
        const auto index = PrefixedHex(key.str(), 2);
        // Two digits keep the index at or below 0xFF, so only the lower end needs a test here.
        if (!index || *index < 0x0E) {
            value.context().Fail(key.source(), "key '" + path +
                                                   "': expected a CMOS RAM index such as "
                                                   "\"0x40\" (0x0E..0xFF)");
        }
        const Value byte(node, path, "an integer 0..255", value.context());
        bytes[static_cast<uint8_t>(*index)] = static_cast<uint8_t>(byte.Integer(0, 0xFF));
    }
    return bytes;
}

// Exactly as many integers within [0, max] as `registers` holds.
template <typename Register, size_t Count>
void RegisterArray(const Value& value, int64_t max, std::array<Register, Count>& registers) {
    // `max` must fit Register, because the transform narrows without a test. The count is checked
    // before anything is written, so `registers` is either replaced completely or left alone.
    const std::vector<int64_t> numbers = Integers(value, 0, max);
    if (numbers.size() != Count) {
        value.Fail("not " + std::to_string(Count) + " values");
    }
    std::transform(numbers.begin(), numbers.end(), registers.begin(),
                   [](int64_t number) { return static_cast<Register>(number); });
}

// The spellings of the boot.capsule key. A new state needs a row here and its name in that rule's
// expectation text.
constexpr std::pair<std::string_view, CapsuleState> CAPSULE_STATES[] = {
    {"absent", CapsuleState::Absent},
    {"none", CapsuleState::NoCapsule},
    {"pending", CapsuleState::Pending},
};

// Far more descriptors than a memory controller reports; each is a 48-byte HOB.
constexpr size_t MAX_MEMORY_RESOURCES = 64;
// TOML integers are signed, so addresses and lengths stop at 2^63 - 1. A start and a length within
// this limit add up to at most 2^64 - 2, which uint64_t still holds.
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// Has to stand above RESOURCE_RULES, which keeps a view of it and is initialised after it.
const std::string RESOURCE_TYPE_EXPECTED =
    "an integer 0..0xFFFFFFFF or a resource type name (" + ResourceTypeNameList() + ")";

// Not constexpr like the entry tables above, because the text for `type` is a std::string built at
// start-up.
const Rule<ScenarioResource> RESOURCE_RULES[] = {
    {"type", RESOURCE_TYPE_EXPECTED,
     [](const Value& value, ScenarioResource& resource) {
         // A number may be a type that has no name; a string has to match one of the names
         // exactly.
         if (value.node().is_integer()) {
             resource.type = static_cast<uint32_t>(value.Integer(0, U32_MAX));
             return;
         }
         const auto type = ResourceTypeFromName(value.String());
         if (!type) {
             value.Fail();
         }
         resource.type = *type;
     },
     Presence::Required},
    {"start", "an integer 0..0x7FFFFFFFFFFFFFFF (the physical start address)",
     [](const Value& value, ScenarioResource& resource) {
         resource.start = static_cast<uint64_t>(value.Integer(0, I64_MAX));
     },
     Presence::Required},
    {"length", "an integer 0..0x7FFFFFFFFFFFFFFF (bytes)",
     [](const Value& value, ScenarioResource& resource) {
         resource.length = static_cast<uint64_t>(value.Integer(0, I64_MAX));
     },
     Presence::Required},
    {"attribute", "an integer 0..0xFFFFFFFF (the resource attribute bits)",
     [](const Value& value, ScenarioResource& resource) {
         resource.attribute = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
};

// An empty array is a memory code that reports no descriptor at all.
std::vector<ScenarioResource> MemoryResources(const Value& value) {
    std::vector<ScenarioResource> resources;
    const toml::array* entries = value.node().as_array();
    // Must come before ReadEntries, which refuses an empty array. A value that is no array at all
    // goes on and fails there.
    if (entries != nullptr && entries->empty()) {
        return resources;
    }
    ReadEntries<ScenarioResource>(
        value, "memory.resources", RESOURCE_RULES,
        [&](ScenarioResource resource) { resources.push_back(resource); });
    // Counted after reading, so a fault inside an entry is reported before an excess of entries.
    if (resources.size() > MAX_MEMORY_RESOURCES) {
        value.Fail("more than " + std::to_string(MAX_MEMORY_RESOURCES) + " descriptors");
    }
    return resources;
}

// The keys accepted at the top of a scenario file. Each rule writes its own part of the scenario
// and leaves the rest of the base alone; the order of the rows affects only the list in the
// unknown-key message. A new key needs a row here, and its path must not be the parent of another
// row's: ReadTable would hand that table to the rule and never reach the keys below it.
const Rule<Scenario> SCENARIO_RULES[] = {
    {"pch.device_id", "an integer 0..0xFFFF (the LPC device id)",
     [](const Value& value, Scenario& scenario) {
         scenario.lpcDeviceId = static_cast<uint16_t>(value.Integer(0, 0xFFFF));
     }},
    {"pch.revision_id", "an integer 0..0xFF",
     [](const Value& value, Scenario& scenario) {
         scenario.lpcRevisionId = static_cast<uint8_t>(value.Integer(0, 0xFF));
     }},
    {"pch.dmi_locked", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pch.dmiLocked = value.Boolean(); }},
    {"pch.lane_owners",
     "an array of eight integers 0..0xFFFFFFFF (lane owner words 0x250..0x26C of sideband port "
     "0xCF)",
     [](const Value& value, Scenario& scenario) {
         RegisterArray(value, U32_MAX, scenario.pch.laneOwners);
     }},
    {"pch.root_port_config",
     "an array of five integers 0..0xFFFFFFFF (offset 0 of sideband ports 0xE0..0xE4)",
     [](const Value& value, Scenario& scenario) {
         RegisterArray(value, U32_MAX, scenario.pch.rootPortConfig);
     }},
    {"pch.root_port_lane_config",
     "an array of five integers 0..3 (bits 15-14 of register 0xFC of each controller's root "
     "ports)",
     [](const Value& value, Scenario& scenario) {
         // Each value stands for a two-bit field, hence the maximum of 3.
         RegisterArray(value, 3, scenario.pch.rootPortLaneConfig);
     }},
    {"pch.bases_unplaced", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pch.basesUnplaced = value.Boolean(); }},
    {"pch.lpc_generic", "an array of four integers 0..0xFFFFFFFF (LPC registers 0x84..0x90)",
     [](const Value& value, Scenario& scenario) {
         // Integers has limited each value to 32 bits, so the narrowing copy below loses nothing.
         const std::vector<int64_t> ranges = Integers(value, 0, U32_MAX);
         if (ranges.size() != scenario.pch.lpcGeneric.size()) {
             value.Fail("not four values");
         }
         std::copy(ranges.begin(), ranges.end(), scenario.pch.lpcGeneric.begin());
     }},
    {"pch.tco_locked", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pch.tcoLocked = value.Boolean(); }},
    {"pch.tco_smi_status", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pch.tcoSmiStatus = value.Boolean(); }},
    {"pch.tco_second_timeout", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.pch.tcoSecondTimeout = value.Boolean();
     }},
    {"pch.tco_timer_stuck", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pch.tcoTimerStuck = value.Boolean(); }},
    {"pch.lan_strap", "an integer 0..0xFFFFFFFF (sideband port 0xCF offset 0x200)",
     [](const Value& value, Scenario& scenario) {
         scenario.pch.lanStrap = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
    {"pch.spi_0x60", "an integer 0..0xFFFFFFFF (SPI controller register 0x60)",
     [](const Value& value, Scenario& scenario) {
         scenario.pch.spi0x60 = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
    {"pch.pwrm_0x644", "an integer 0..0xFFFFFFFF (PWRM + 0x644)",
     [](const Value& value, Scenario& scenario) {
         scenario.pch.pwrm0x644 = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
    {"pch.pmc_present", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pmcPresent = value.Boolean(); }},
    {"pch.pm_timer_stuck", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pch.pmTimerStuck = value.Boolean(); }},
    {"pci.absent", "an array of bus 0 functions, e.g. [\"00:1F.4\", \"00:16.0\"]",
     [](const Value& value, Scenario& scenario) {
         scenario.absentPciFunctions = PciFunctions(value);
     }},
    {"pch.smbus_present", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.smbusFunctionPresent = value.Boolean();
     }},
    {"boot.wake_status", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.powerOn.wakeStatus = value.Boolean(); }},
    {"boot.sleep_type", "an integer 0..7 (PM1 control bits 12..10; 5 is S3)",
     [](const Value& value, Scenario& scenario) {
         scenario.powerOn.sleepType = static_cast<uint8_t>(value.Integer(0, 7));
     }},
    {"boot.power_failure", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.powerOn.powerFailure = value.Boolean();
     }},
    {"boot.rtc_power_lost", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.powerOn.rtcPowerLost = value.Boolean();
     }},
    {"boot.capsule", "\"absent\", \"none\" or \"pending\"",
     [](const Value& value, Scenario& scenario) {
         const std::string state = value.String();
         // A match returns from the lambda; leaving the loop means that no spelling fitted. The
         // comparison is exact, so "Pending" fails.
         for (const auto& [name, capsule] : CAPSULE_STATES) {
             if (name == state) {
                 scenario.capsule = capsule;
                 return;
             }
         }
         value.Fail();
     }},
    {"boot.intrusion", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.powerOn.intrusion = value.Boolean(); }},
    {"me.absent", "an array of ME function numbers 0..4",
     [](const Value& value, Scenario& scenario) {
         // Cleared first, so the file's list replaces the base's instead of adding to it.
         scenario.me.absent.clear();
         for (const int64_t function : Integers(value, 0, 4)) {
             scenario.me.absent.push_back(static_cast<uint8_t>(function));
         }
     }},
    {"me.busy_reads", "an integer -1..2147483647 (-1: the busy bit never clears)",
     [](const Value& value, Scenario& scenario) {
         // The lower bound is -1 because that value means "forever"; other negative counts are
         // refused.
         scenario.me.busyReads =
             static_cast<int32_t>(value.Integer(-1, std::numeric_limits<int32_t>::max()));
     }},
    {"name", "a non-empty string",
     [](const Value& value, Scenario& scenario) {
         // Replaces the name that ParseScenarioToml took from the file name before the rules ran.
         scenario.name = value.String();
         if (scenario.name.empty()) {
             value.Fail();
         }
     }},
    {"boot.mode", BOOT_MODE_EXPECTED,
     [](const Value& value, Scenario& scenario) {
         if (value.node().is_integer()) {
             // The number need not have a name: a byte for which BootModeName gives "" is accepted
             // too, so a scenario can boot in a mode the table does not list.
             scenario.bootMode = static_cast<BootMode>(value.Integer(0, 0xFF));
             return;
         }
         const auto mode = BootModeFromName(value.String());
         if (!mode) {
             value.Fail();
         }
         scenario.bootMode = *mode;
     }},
    {"cpu.tsc_hz", "an integer 10000000..20000000000 (Hz: 10 MHz to 20 GHz)",
     [](const Value& value, Scenario& scenario) {
         scenario.tscHz = static_cast<uint64_t>(value.Integer(TSC_HZ_MIN, TSC_HZ_MAX));
     }},
    {"cpu.signature", "an integer 0..0xFFFFFFFF (CPUID leaf 1 EAX)",
     [](const Value& value, Scenario& scenario) { scenario.cpu.signature = Uint32(value, 0); }},
    {"cpu.smx", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.cpu.smx = value.Boolean(); }},
    {"cpu.getsec_capabilities", "an integer 0..0xFFFFFFFF (GETSEC[CAPABILITIES] EAX)",
     [](const Value& value, Scenario& scenario) {
         scenario.cpu.getsecCapabilities = *Uint32(value, 0);
     }},
    {"cpu.msr", MSR_TABLE_EXPECTED,
     [](const Value& value, Scenario& scenario) { scenario.cpu.msrs = MsrValues(value); }},
    {"ppis.pcd", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.pcdPpi = value.Boolean(); }},
    {"ppis.variable", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.variablePpi = value.Boolean(); }},
    {"ppis.external_tuning", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.externalTuningPpi = value.Boolean(); }},
    {"ppis.reset_request", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.resetRequestPpi = value.Boolean(); }},
    {"foundation.fail_allocation", "an integer 1..0xFFFFFFFF (the failing AllocatePool call)",
     [](const Value& value, Scenario& scenario) {
         // Calls are counted from 1, so 0 is refused. When the key is left out, the base's setting
         // stays, by default none.
         scenario.faults.failAllocation = Uint32(value, 1);
     }},
    {"foundation.pool_limit", "an integer 0..0xFFFFFFFF (bytes)",
     [](const Value& value, Scenario& scenario) { scenario.faults.poolLimit = Uint32(value, 0); }},
    {"foundation.fail_create_hob", "an integer 1..0xFFFFFFFF (the failing CreateHob call)",
     [](const Value& value, Scenario& scenario) {
         scenario.faults.failCreateHob = Uint32(value, 1);
     }},
    {"fru.present", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.fru.present = value.Boolean(); }},
    {"fru.product", FRU_NAME_EXPECTED,
     [](const Value& value, Scenario& scenario) {
         scenario.fru.product = FruName(value);
         // `raw` takes the place of both names, so an image left over from the base would hide the
         // new name. The rule for the manufacturer does the same.
         scenario.fru.raw.reset();
     }},
    {"fru.manufacturer", FRU_NAME_EXPECTED,
     [](const Value& value, Scenario& scenario) {
         scenario.fru.manufacturer = FruName(value);
         scenario.fru.raw.reset();
     }},
    {"fru.raw", "a hex string of at most 256 bytes (the EEPROM from offset 0)",
     [](const Value& value, Scenario& scenario) {
         std::vector<uint8_t> bytes = value.Hex();
         // Only the upper limit is tested; a shorter string describes the start of the EEPROM.
         if (bytes.size() > FRU_EEPROM_SIZE) {
             value.Fail("longer than the EEPROM");
         }
         scenario.fru.raw = std::move(bytes);
     }},
    {"smbus.stuck_busy", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.smbusStuckBusy = value.Boolean(); }},
    {"smbus.byte_done_limit", "an integer 0..4294967295 (bytes received before the bus hangs)",
     [](const Value& value, Scenario& scenario) {
         scenario.smbusByteDoneLimit = static_cast<uint32_t>(value.Integer(0, U32_MAX));
     }},
    {"board.strap", "an integer 0..255",
     [](const Value& value, Scenario& scenario) {
         scenario.boardController.strap = static_cast<uint8_t>(value.Integer(0, 0xFF));
     }},
    {"board.controller_ready", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.boardController.ready = value.Boolean();
     }},
    {"gpio.ownership", OWNERSHIP_EXPECTED,
     [](const Value& value, Scenario& scenario) { scenario.gpio.ownership = PadOwnership(value); }},
    {"gpio.p2sb_hidden", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.gpio.p2sbHidden = value.Boolean(); }},
    {"gpio.sideband_busy", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.gpio.sidebandBusy = value.Boolean(); }},
    {"i2c.present", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.i2c.present = value.Boolean(); }},
    {"i2c.disable_stuck", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.i2c.disableStuck = value.Boolean(); }},
    {"i2c.expanders", "an array of 7-bit addresses, e.g. [0x22, 0x23]",
     [](const Value& value, Scenario& scenario) {
         scenario.i2c.expanders = ExpanderAddresses(value);
     }},
    {"defaults.present", "true or false (false: the flash holds no defaults file)",
     [](const Value& value, Scenario& scenario) { scenario.defaults.present = value.Boolean(); }},
    {"defaults.format", "\"authenticated\" or \"normal\"",
     [](const Value& value, Scenario& scenario) {
         const std::string format = value.String();
         if (format == "authenticated") {
             scenario.defaults.format = VariableStoreFormat::Authenticated;
         } else if (format == "normal") {
             scenario.defaults.format = VariableStoreFormat::Normal;
         } else {
             value.Fail();
         }
     }},
    {"defaults.raw", "a hex string of even length (the file's contents after its header)",
     [](const Value& value, Scenario& scenario) { scenario.defaults.raw = value.Hex(); }},
    {"defaults.variable", "an array of tables [[defaults.variable]]",
     [](const Value& value, Scenario& scenario) {
         // The file's entries replace the base's, the built-in default variables included. The
         // top-level [[variable]] entries behave differently: they are merged into the base's.
         scenario.defaults.variables.clear();
         ReadEntries<DefaultsVariable>(
             value, "defaults.variable", DEFAULTS_VARIABLE_RULES, [&](DefaultsVariable variable) {
                 scenario.defaults.variables.push_back(std::move(variable));
             });
     }},
    {"defaults.section", "an array of tables [[defaults.section]]",
     [](const Value& value, Scenario& scenario) {
         // Replaced as a whole too. CheckDefaultsKeys relies on this when it takes the first
         // section in the scenario for the file's entry 1.
         scenario.defaults.sections.clear();
         ReadEntries<DefaultsSection>(value, "defaults.section", DEFAULTS_SECTION_RULES,
                                      [&](DefaultsSection section) {
                                          scenario.defaults.sections.push_back(std::move(section));
                                      });
     }},
    {"memory.host_bridge_device_id", "an integer 0..0xFFFF (device id of bus 0 device 0)",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.hostBridgeDeviceId = static_cast<uint16_t>(value.Integer(0, 0xFFFF));
     }},
    {"memory.graphics_present", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.graphicsPresent = value.Boolean();
     }},
    {"memory.override_gate", "an integer 0..255 (the byte OverrideGateBlocked returns)",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.overrideGate = static_cast<uint8_t>(value.Integer(0, 0xFF));
     }},
    {"memory.cmos", CMOS_TABLE_EXPECTED,
     [](const Value& value, Scenario& scenario) { scenario.memory.cmos = CmosBytes(value); }},
    {"memory.resources",
     "an array of inline tables {type, start, length, attribute}, e.g. [{type = "
     "\"SYSTEM_MEMORY\", start = 0x100000, length = 0x7FF00000, attribute = 0x3C07}]",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.resources = MemoryResources(value);
     }},
    {"cpu.max_extended_leaf", "an integer 0..0xFFFFFFFF (CPUID leaf 0x80000000 EAX)",
     [](const Value& value, Scenario& scenario) {
         scenario.cpu.maxExtendedLeaf = *Uint32(value, 0);
     }},
    {"cpu.address_width", "an integer 1..64 (physical address bits, CPUID leaf 0x80000008)",
     [](const Value& value, Scenario& scenario) {
         scenario.cpu.addressWidth = static_cast<uint8_t>(value.Integer(1, 64));
     }},
    {"cpu.rdrand_stuck", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.cpu.rdrandStuck = value.Boolean(); }},
    {"ppis.cache", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.cachePpi = value.Boolean(); }},
    {"memory.debug_hook", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.memory.debugHook = value.Boolean(); }},
    {"memory.rtc.year", "an integer 2000..2099",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.year = static_cast<uint16_t>(value.Integer(2000, 2099));
     }},
    {"memory.rtc.month", "an integer 1..12",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.month = static_cast<uint8_t>(value.Integer(1, 12));
     }},
    {"memory.rtc.day", "an integer 1..31",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.day = static_cast<uint8_t>(value.Integer(1, 31));
     }},
    {"memory.rtc.hours", "an integer 0..23",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.hours = static_cast<uint8_t>(value.Integer(0, 23));
     }},
    {"memory.rtc.minutes", "an integer 0..59",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.minutes = static_cast<uint8_t>(value.Integer(0, 59));
     }},
    {"memory.rtc.seconds", "an integer 0..59",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.seconds = static_cast<uint8_t>(value.Integer(0, 59));
     }},
    {"memory.rtc.update_stuck", "true or false",
     [](const Value& value, Scenario& scenario) {
         scenario.memory.rtc.updateStuck = value.Boolean();
     }},
    {"memory.mailbox_busy", "an array of mailbox types 1..3 (1 PCU, 2 MSR 0x150, 3 MSR 0x607)",
     [](const Value& value, Scenario& scenario) {
         // The file's list replaces the base's, so an empty array frees all mailboxes.
         scenario.memory.mailboxBusy.clear();
         for (const int64_t type : Integers(value, 1, 3)) {
             scenario.memory.mailboxBusy.push_back(static_cast<uint32_t>(type));
         }
     }},
    {"memory.smbus_hang", "true or false",
     [](const Value& value, Scenario& scenario) { scenario.memory.smbusHang = value.Boolean(); }},
    {"spd", "an array of tables [[spd]]",
     [](const Value& value, Scenario& scenario) {
         // Collected apart and moved in at the end, so the file's modules replace the base's. Once
         // the field is set, the default of one DDR4 module in slot 0 no longer applies either.
         std::vector<SpdModuleScenario> modules;
         ReadEntries<SpdEntry>(value, "spd", SPD_RULES, [&](SpdEntry entry) {
             // ReadEntries hands over the item without its context, so this fault and the next are
             // reported on the spd key as a whole and not on the entry.
             if (entry.image && entry.type) {
                 value.Fail("an entry gives both 'image' and 'type'");
             }
             for (const SpdModuleScenario& module : modules) {
                 // Slots have to be unique. As the slot rule allows only 0..3, this also limits
                 // the list to four modules.
                 if (module.slot == entry.module.slot) {
                     value.Fail("two entries for slot " + std::to_string(module.slot));
                 }
             }
             // Uses the given bytes, or else an image made for the named type, with DDR4 when
             // neither key is there. An entry with nothing but slot = 1 is therefore a complete
             // module.
             const SpdImage image = entry.image
                                        ? RawSpdImage(*entry.image)
                                        : PlausibleSpdImage(entry.type.value_or(DramType::Ddr4));
             entry.module.image.assign(image.begin(), image.end());
             modules.push_back(std::move(entry.module));
         });
         scenario.memory.spd = std::move(modules);
     }},
    {"variable", "an array of tables [[variable]]",
     [](const Value& value, Scenario& scenario) {
         // Merged one at a time, so the base's variables that the file does not name stay as they
         // are.
         ReadEntries<ScenarioVariable>(
             value, "variable", VARIABLE_RULES,
             [&](ScenarioVariable variable) { AddVariable(scenario, std::move(variable)); });
     }},
    {"hob", "an array of tables [[hob]]",
     [](const Value& value, Scenario& scenario) {
         // Appended with no search for an equal GUID: several HOBs may share one, and those of the
         // base stay in front, an order CheckHobsFit depends on.
         ReadEntries<ScenarioHob>(value, "hob", HOB_RULES, [&](ScenarioHob hob) {
             scenario.hobs.push_back(std::move(hob));
         });
         // Runs after the whole array has been added, because the limit is on the sum, in which
         // the base's HOBs count as well.
         CheckHobsFit(value, scenario.hobs);
     }},
};

// toml++ quotes a number it cannot hold without its sign, as if "-9223372036854775809" were
// positive. It reports the error just past the literal, so the literal as written is the run of
// number characters before that column; it replaces the quoted text when the two agree but for
// sign and underscores.
std::string WithLiteralAsWritten(std::string_view description, std::string_view text,
                                 const toml::source_position& end) {
    const std::string original(description);
    size_t quoteEnd = std::string_view::npos;
    // Both tails begin with the closing quote, so quoteEnd is the index of that quote. A
    // description with another ending is returned unchanged.
    for (const std::string_view tail :
         {"' is not representable in 64 bits", "' could not be interpreted as a value"}) {
        if (description.ends_with(tail)) {
            quoteEnd = description.size() - tail.size();
        }
    }
    // Searching backwards from just before the closing quote finds the opening one.
    const size_t quoteBegin =
        quoteEnd == std::string_view::npos ? quoteEnd : description.rfind('\'', quoteEnd - 1);
    if (quoteBegin == std::string_view::npos) {
        return original;
    }
    // Moves to the start of the reported line by stepping over one newline fewer than its number;
    // npos means that the text has fewer lines.
    size_t lineStart = 0;
    for (toml::source_index line = 1; line < end.line && lineStart != std::string_view::npos;
         ++line) {
        lineStart = text.find('\n', lineStart);
        lineStart = lineStart == std::string_view::npos ? lineStart : lineStart + 1;
    }
    // Columns count from 1, so column 1 is lineStart itself. A position outside the text gives up
    // and keeps the description as it is.
    if (lineStart == std::string_view::npos || end.column < 1 ||
        lineStart + end.column - 1 > text.size()) {
        return original;
    }
    const size_t literalEnd = lineStart + end.column - 1;
    size_t literalBegin = literalEnd;
    // For "x = -9223372036854775809" on the first line the error column is 25, so the literal ends
    // at offset 24. The walk back stops at the space at offset 3 and leaves the 20 characters from
    // offset 4 on, sign included. It never goes past the start of the line.
    while (literalBegin > lineStart &&
           std::string_view("+-_.0123456789abcdefABCDEFxXoO").find(text[literalBegin - 1]) !=
               std::string_view::npos) {
        --literalBegin;
    }
    const std::string_view literal = text.substr(literalBegin, literalEnd - literalBegin);
    std::string digits;
    // The condition is a bool used as a number, 0 or 1, so at most one leading sign is dropped.
    // Written as -1_000, the literal compares as 1000.
    for (const char c : literal.substr(literal.starts_with('-') || literal.starts_with('+'))) {
        if (c != '_') {
            digits += c;
        }
    }
    // Guards against having picked up the wrong run of characters: the literal is used only if it
    // is the number the description quotes.
    if (digits != description.substr(quoteBegin + 1, quoteEnd - quoteBegin - 1)) {
        return original;
    }
    // Keeps the description up to and including the opening quote and again from the closing quote
    // on; only the text between them changes.
    return std::string(description.substr(0, quoteBegin + 1)) + std::string(literal) +
           std::string(description.substr(quoteEnd));
}

} // namespace

// Reads into its own parameter and returns it at the end, so a fault halfway throws and no partly
// read scenario comes out.
Scenario ParseScenarioToml(std::string_view text, std::string_view sourceName, Scenario base) {
    const Context context{sourceName, ""};
    // Declared outside the try block because its nodes, which carry the line numbers for messages,
    // are needed until the last check.
    toml::table document;
    try {
        document = toml::parse(text, sourceName);
    } catch (const toml::parse_error& error) {
        const auto& begin = error.source().begin;
        // Syntax errors are turned into the same exception type as the other faults, with a column
        // as well. No rule has run at this point.
        throw ScenarioError(OneLine(std::string(sourceName) + ":" + std::to_string(begin.line) +
                                    ":" + std::to_string(begin.column) + ": invalid TOML: " +
                                    WithLiteralAsWritten(error.description(), text, begin)));
    }
    // The default name is the file name without directory and extension: "boards/lab.toml" gives
    // "lab". It has to be set before ReadTable so that a `name` key in the file wins.
    base.name = std::filesystem::path(sourceName).stem().string();
    std::vector<std::string_view> seen;
    ReadTable<Scenario>(document, SCENARIO_RULES, base, context, "", seen);
    // Both checks need the complete list of seen keys, and the second also looks at the sections
    // already read into `base`.
    CheckFruKeys(document, seen, context);
    CheckDefaultsKeys(document, seen, base, context);
    return base;
}

// Reads the whole file into memory and leaves the rest to ParseScenarioToml, with the path as the
// source name for messages.
Scenario LoadScenarioToml(const std::filesystem::path& file, Scenario base) {
    const std::string name = file.string();
    std::error_code error;
    // On some platforms a directory can be opened as a stream and fails only when read, so it is
    // tested beforehand. The overload with an error_code does not throw; for a missing file it
    // answers false, and the open below reports the reason.
    if (std::filesystem::is_directory(file, error)) {
        throw ScenarioError(OneLine(name) + ": cannot read the scenario file: it is a directory");
    }
    // Binary mode keeps the line endings as they are in the file; the TOML parser accepts both
    // kinds.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ScenarioError(OneLine(name) +
                            ": cannot read the scenario file: " + std::strerror(errno));
    }
    std::ostringstream text;
    // An empty file inserts nothing, which sets failbit on `text` but not on `in`. It then parses
    // as an empty document, and the result is the base under the file's name.
    text << in.rdbuf();
    if (in.bad()) {
        throw ScenarioError(OneLine(name) +
                            ": cannot read the scenario file: " + std::strerror(errno));
    }
    return ParseScenarioToml(text.str(), name, std::move(base));
}

} // namespace vboard
