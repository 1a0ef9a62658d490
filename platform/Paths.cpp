#include "platform/Paths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace platform {

std::string extractFilePath(const std::string& path)
{
    const auto pos = path.rfind(PathDelimiter);
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string extractFileName(const std::string& path)
{
    const auto pos = path.rfind(PathDelimiter);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool directoryExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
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

std::string minimizeName(const std::string& fileName, int maxWidth, const TextWidth& textWidth)
{
    if (textWidth(fileName) <= maxWidth)
        return fileName;

    const std::string name = extractFileName(fileName);
    std::string folder = extractFilePath(fileName);
    const std::string delim(1, PathDelimiter);

    // A rooted path keeps its leading delimiter in front of the "...".
    const bool rooted = !folder.empty() && folder[0] == PathDelimiter;
    if (rooted)
        folder.erase(0, 1);
    std::vector<std::string> folders;
    for (std::size_t start = 0; start < folder.size();) {
        const auto end = folder.find(PathDelimiter, start);
        folders.push_back(folder.substr(start, end - start));
        start = end + 1;
    }

    for (std::size_t removed = 1; removed <= folders.size(); ++removed) {
        std::string candidate = (rooted ? delim : std::string()) + "..." + delim;
        for (std::size_t i = removed; i < folders.size(); ++i)
            candidate += folders[i] + delim;
        candidate += name;
        if (textWidth(candidate) <= maxWidth)
            return candidate;
    }
    if (rooted && !folders.empty()) {
        std::string candidate = "..." + delim + name;
        if (textWidth(candidate) <= maxWidth)
            return candidate;
    }
    return name;
}

} // namespace platform
