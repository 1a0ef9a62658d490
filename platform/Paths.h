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
