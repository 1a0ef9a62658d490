#pragma once
// Path routines of this platform: the delimiter, the folder and name parts
// of a path, folder existence, the executable's folder, opening a file by
// name, and the shortening of a file name to a width on screen.
//
// Names are UTF-8 everywhere inside the program. Windows names its files in
// UTF-16 and reads a narrow name in the ANSI code page, where a Cyrillic
// folder is lost: every name reaches the system through openFile or fsPath,
// which give Windows the name's UTF-16 form and POSIX its bytes unchanged.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

#ifdef _WIN32
// Windows takes either slash; it writes the backslash.
inline constexpr char PathDelimiter = '\\';
inline constexpr const char* PathDelimiters = "\\/";
// The file that takes every byte and keeps none.
inline constexpr const char* NullDevice = "NUL";
#else
inline constexpr char PathDelimiter = '/';
inline constexpr const char* PathDelimiters = "/";
inline constexpr const char* NullDevice = "/dev/null";
#endif

// std::fopen of a UTF-8 name.
std::FILE* openFile(const std::string& path, const char* mode);

// A UTF-8 name as a file-system path, and a path back as UTF-8.
inline std::filesystem::path fsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8Name(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// Folder part with its trailing delimiter ("" when the path has none).
std::string extractFilePath(const std::string& path);
// The part after the last delimiter.
std::string extractFileName(const std::string& path);
bool directoryExists(const std::string& path);
// Folder of the running executable, with its trailing delimiter.
std::string executableFolder();

// Whether two names lead to the same file: by device and inode when both
// exist (symlinks and hard links included), otherwise by the resolved path of
// the folder plus the name, so that "./a.plt", "a.plt" and a path through a
// symlinked folder agree on a file that is still to be made. Used to keep a
// build from writing over its own input or one output over another.
bool sameFile(const std::string& a, const std::string& b);

using TextWidth = std::function<int(const std::string&)>;

// Shortens a file name until textWidth(result) <= maxWidth: folders after the
// root are replaced one at a time by "...", then the root goes ("..." plus the
// name), and last only the name is left.
//   /a/b/c/file.plt -> /.../b/c/file.plt -> /.../c/file.plt -> /.../file.plt
//                   -> .../file.plt -> file.plt
std::string minimizeName(const std::string& fileName, int maxWidth, const TextWidth& textWidth);

} // namespace platform
