// Text a user gave (a key, a value, a file name, an argument) as a one-line message shows it.
#pragma once

#include <string>
#include <string_view>

namespace vboard {

// Control characters written as TOML escapes (\n, \t, \u001B, \u007F...), the rest as it is: a
// newline in a key or value never splits a message over two lines.
std::string OneLine(std::string_view text);

} // namespace vboard
