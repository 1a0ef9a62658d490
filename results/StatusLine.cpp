/*
 * Makes text fit on one line by copying it byte by byte and spelling out its control characters.
 */
#include "results/StatusLine.h"

#include <cstdio>

std::string escapeControls(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            // Room for the backslash, the x, two hex digits and the closing null: byte 0x1B gives
            // \x1B.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            line += code;
        }
    }
    return line;
}
