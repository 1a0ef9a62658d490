#pragma once
// Path routines of this platform: the delimiter, the folder and name parts
// of a path, folder existence, the executable's folder, and the shortening
// of a file name to a width on screen.
#include <functional>
#include <string>

namespace platform {

inline constexpr char PathDelimiter = '/';

// Folder part with its trailing delimiter ("" when the path has none).
std::string extractFilePath(const std::string& path);
// The part after the last delimiter.
std::string extractFileName(const std::string& path);
bool directoryExists(const std::string& path);
// Folder of the running executable, with its trailing delimiter.
std::string executableFolder();

using TextWidth = std::function<int(const std::string&)>;

// Shortens a file name until textWidth(result) <= maxWidth: folders after the
// root are replaced one at a time by "...", then the root goes ("..." plus the
// name), and last only the name is left.
//   /a/b/c/file.plt -> /.../b/c/file.plt -> /.../c/file.plt -> /.../file.plt
//                   -> .../file.plt -> file.plt
std::string minimizeName(const std::string& fileName, int maxWidth, const TextWidth& textWidth);

} // namespace platform
