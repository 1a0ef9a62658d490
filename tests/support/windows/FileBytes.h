#pragma once
// A file's bytes read and written by a UTF-8 name, as the programs name files
// on Windows: the C runtime's narrow names are in the ANSI code page, where a
// Cyrillic folder does not exist. Windows tests only.
#include "platform/Paths.h"

#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

inline std::string fileBytes(const std::string& utf8Path)
{
    std::ifstream in(platform::fsPath(utf8Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putFile(const std::string& utf8Path, const std::string& bytes)
{
    std::ofstream(platform::fsPath(utf8Path), std::ios::binary) << bytes;
}

// The name with Windows' separator, as a user types it.
inline std::string backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

} // namespace testing_support
