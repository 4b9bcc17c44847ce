// Spellings of the boot page: text made safe for HTML, and the few elements every section uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// `text` with &, <, >, " and ' replaced by entities: safe as element text and as a quoted
// attribute value, whatever a scenario file put in it.
std::string Escape(std::string_view text);

// <tr> of <td> cells, each cell escaped; `cssClass` marks the row.
std::string TableRow(const std::vector<std::string>& cells, std::string_view cssClass = "");
// <tr> of <th> cells.
std::string HeadingRow(const std::vector<std::string>& cells);

// JSON text made safe inside a <script> element: no "</script>" or "<!--" can end it early.
std::string ScriptSafeJson(std::string json);

} // namespace sim
