/*
 * Prints the findings of FindDefaultStore as an indented text section: the profile first, then the
 * default store with a dump and its variables, then the copy. It stops at the first of the two
 * stores that is missing, after a line saying so.
 */
#include "DefaultStoreText.h"

#include "DefaultStoreFindings.h"
#include "TextForms.h"
#include "scenario/PiNames.h"

namespace sim {

using vboard::BootRecord;
using vboard::FormatGuid;
using vboard::StoreVariable;

namespace {

constexpr std::string_view VARIABLE_INDENT = "    ";
constexpr size_t DUMP_LIMIT = 256;

std::string Count(size_t count) {
    return std::to_string(count) + (count == 1 ? " variable" : " variables");
}

void VariableLines(std::ostream& out, const std::vector<StoreVariable>& variables) {
    for (const StoreVariable& variable : variables) {
        // State 0x3F gets the extra word "(present)"; other states appear as the bare number.
        // Empty data is written as "(none)" so that the line does not end in a blank.
        out << Labelled(VARIABLE_INDENT, "\"" + VariableNameText(variable.name) + "\"",
                        FormatGuid(variable.guid) + " state " + Hex(variable.state, 2) +
                            (variable.state == 0x3F ? " (present)" : "") + " attributes " +
                            Hex(variable.attributes, 8) + " data " +
                            (variable.data.empty() ? "(none)" : HexBytes(variable.data)));
    }
}

} // namespace

void DefaultStoreSection(std::ostream& out, const BootRecord& boot) {
    const DefaultStoreFindings findings = FindDefaultStore(boot);
    out << "Default variable store\n";
    out << Labelled(INDENT, "profile",
                    findings.profileId ? Hex(*findings.profileId, 4) : "none (no PlatformInfo)");
    // Returning here is what makes the dereference of the HOB below valid. The profile line is
    // already out, as a profile can be known without a store.
    if (!findings.hob) {
        out << Labelled(INDENT, "store HOB", "none");
        return;
    }
    out << Labelled(INDENT, "store HOB",
                    std::to_string(findings.hob->size()) + " bytes, " +
                        Count(findings.variables.size()));
    out << HexDump(*findings.hob, VARIABLE_INDENT, DUMP_LIMIT);
    VariableLines(out, findings.variables);
    if (!findings.converted) {
        out << Labelled(INDENT, "normal-format copy", "none");
        return;
    }
    // Testing converted is enough to read convertedHob too, because FindDefaultStore sets the two
    // together.
    out << Labelled(INDENT, "normal-format copy",
                    std::to_string(findings.convertedHob->size()) + " bytes, " +
                        Count(findings.converted->size()));
    VariableLines(out, *findings.converted);
}

} // namespace sim
