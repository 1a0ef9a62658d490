// The POSIX side of the path routines: names are bytes, passed on as they are.
#include "platform/Paths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace platform {

std::FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

std::string executableFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string(1, PathDelimiter);
    return extractFilePath(exe.string());
}

namespace {

// The folder resolved (symlinks, "." and ".." gone) plus the name; the path
// as given when its folder cannot be resolved either.
std::string resolvedPath(const std::string& path)
{
    const std::string folder = extractFilePath(path);
    const std::string name = extractFileName(path);
    char resolved[PATH_MAX];
    if (!::realpath(folder.empty() ? "." : folder.c_str(), resolved))
        return path;
    if (name.empty() || name == "." || name == "..") {
        char whole[PATH_MAX];
        return ::realpath(path.c_str(), whole) ? std::string(whole) : path;
    }
    return std::string(resolved) + PathDelimiter + name;
}

} // namespace

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    const bool aExists = ::stat(a.c_str(), &sa) == 0;
    const bool bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists && bExists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists)
        return false;
    return resolvedPath(a) == resolvedPath(b);
}

} // namespace platform
