// Reading the settings file fail.ini: six lines, each checked on its own by
// the window, so that a bad line never spoils the others.
#include "app/SettingsFile.h"

#include "platform/Paths.h"

#include <cstdlib>

namespace settings_file {

// Either line end is accepted ("\r\n" counts as one), and a UTF-8 character
// is never split: the limit counts characters, not bytes.
bool readLine(std::FILE* file, std::string& value)
{
    value.clear();
    int taken = 0;
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF)
            return taken > 0;
        if ((c & 0xC0) == 0x80) { // continuation byte of the character before
            value.push_back(static_cast<char>(c));
            continue;
        }
        if (taken == ReadLimit) {
            std::ungetc(c, file);
            return true;
        }
        ++taken;
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        if (c == '\n')
            return true;
        value.push_back(static_cast<char>(c));
    }
}

std::optional<long long> parseNumber(const std::string& line)
{
    const char* begin = line.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin)
        return std::nullopt;
    return value;
}

Stored read(std::FILE* file)
{
    std::array<std::string, 6> lines;
    std::array<bool, 6> present{};
    for (std::size_t i = 0; i < lines.size(); ++i)
        present[i] = readLine(file, lines[i]);

    auto number = [&](std::size_t i) { return present[i] ? parseNumber(lines[i]) : std::nullopt; };
    auto text = [&](std::size_t i) { return present[i] ? std::optional<std::string>(lines[i]) : std::nullopt; };
    Stored stored;
    stored.resolution = number(0);
    stored.bandWidth = number(1);
    stored.outerStrength = number(2);
    stored.innerStrength = number(3);
    stored.inputLocation = text(4);
    stored.outputLocation = text(5);
    return stored;
}

std::string trimToExistingFolder(std::string path)
{
    while (!platform::directoryExists(path)) {
        const auto cut = path.rfind(platform::PathDelimiter);
        if (cut == std::string::npos)
            break;
        path.erase(cut);
    }
    return path;
}

} // namespace settings_file
