#pragma once
// The command line's status lines are parsed by scripts one line at a time.
#include <string>
#include <string_view>

// Text of a status or summary line with every control character written out
// (\n, \r, \t, or \xNN for the other bytes below 0x20 and 0x7F), so that a
// file name holding a line break still gives one line. Other bytes, UTF-8
// and the backslash among them, are kept as they are.
std::string escapeControls(std::string_view text);
