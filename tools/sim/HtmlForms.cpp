/*
 * Builds small pieces of the boot page as strings. Table rows pass each cell through Escape, so
 * callers hand over plain text; JSON for a script element takes another route, since entities are
 * not decoded there.
 */
#include "HtmlForms.h"

namespace sim {

std::string Escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the & that an entity brings in is not escaped itself. Text
    // already escaped would be escaped twice.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

namespace {

// The tag goes in as it is, so it has to be a fixed element name; td and th are the two in use.
std::string Row(const std::vector<std::string>& cells, std::string_view tag,
                std::string_view cssClass) {
    std::string row = cssClass.empty() ? "<tr>" : "<tr class=\"" + Escape(cssClass) + "\">";
    for (const std::string& cell : cells) {
        row += "<" + std::string(tag) + ">" + Escape(cell) + "</" + std::string(tag) + ">";
    }
    return row + "</tr>\n";
}

} // namespace

std::string TableRow(const std::vector<std::string>& cells, std::string_view cssClass) {
    return Row(cells, "td", cssClass);
}

std::string HeadingRow(const std::vector<std::string>& cells) {
    return Row(cells, "th", "");
}

// '<' appears in JSON only inside strings, where \u003c means the same character.
std::string ScriptSafeJson(std::string json) {
    std::string safe;
    safe.reserve(json.size());
    for (const char c : json) {
        if (c == '<') {
            safe += "\\u003c";
        } else {
            safe += c;
        }
    }
    return safe;
}

} // namespace sim
