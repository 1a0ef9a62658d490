#pragma once
// Text as a JSON string: quoted, with quotes, backslashes and control
// characters escaped. A name is bytes on Linux and need not be UTF-8; a byte
// that starts no valid UTF-8 sequence is written as the character of the
// same number, so that every reader takes the line.
#include <string>
#include <string_view>

std::string jsonString(std::string_view text);
