/*
 * Splits a path at its last delimiter and builds the shortening of file names on that split.
 * minimizeName takes the name and folder apart, drops leading folders one by one and returns the
 * first candidate that the caller's textWidth finds narrow enough. No state is kept between calls.
 */
#include "platform/Paths.h"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

std::string extractFilePath(const std::string& path)
{
    const auto pos = path.find_last_of(PathDelimiters);
    // The delimiter stays with the folder: "/a/b.plt" splits at 2 into "/a/" and "b.plt", which
    // joined give the path again.
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string extractFileName(const std::string& path)
{
    const auto pos = path.find_last_of(PathDelimiters);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool directoryExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // With an error code, a path that cannot be examined gives false instead of an exception.
    return std::filesystem::is_directory(fsPath(path), ec);
}

std::string minimizeName(const std::string& fileName, int maxWidth, const TextWidth& textWidth)
{
    if (textWidth(fileName) <= maxWidth)
        return fileName;

    const std::string name = extractFileName(fileName);
    std::string folder = extractFilePath(fileName);
    const std::string delim(1, PathDelimiter);

    // A rooted path keeps its root in front of the "...": its leading
    // delimiter, or on Windows its drive ("C:\...\b\c\file.plt"), written
    // with the platform's own delimiter.
    const std::string_view delimiters = PathDelimiters;
    std::string root;
    std::size_t rootLength = 0;
    if (!folder.empty() && delimiters.find(folder[0]) != std::string_view::npos) {
        root = delim;
        rootLength = 1;
    }
#ifdef _WIN32
    else if (folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
             delimiters.find(folder[2]) != std::string_view::npos) {
        root = folder.substr(0, 2) + delim;
        rootLength = 3;
    }
#endif
    const bool rooted = rootLength > 0;
    folder.erase(0, rootLength);
    std::vector<std::string> folders;
    for (std::size_t start = 0; start < folder.size();) {
        // Always found, because the folder part ends with a delimiter; without one, end + 1 would
        // wrap to 0 and the loop would never finish.
        const auto end = folder.find_first_of(delimiters, start);
        folders.push_back(folder.substr(start, end - start));
        start = end + 1;
    }

    for (std::size_t removed = 1; removed <= folders.size(); ++removed) {
        std::string candidate = root + "..." + delim;
        for (std::size_t i = removed; i < folders.size(); ++i)
            candidate += folders[i] + delim;
        candidate += name;
        if (textWidth(candidate) <= maxWidth)
            return candidate;
    }
    // A path without a root has already tried this form in the loop's last pass.
    if (rooted && !folders.empty()) {
        std::string candidate = "..." + delim + name;
        if (textWidth(candidate) <= maxWidth)
            return candidate;
    }
    // Returned even when it is wider than maxWidth.
    return name;
}

} // namespace platform
