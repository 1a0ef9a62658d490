// The settings file fail.ini on arbitrary contents: its six lines as the
// window's loader reads them, and the stored locations cut back to folders.
#include "app/SettingsFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Characters of a line as the reader counts them: UTF-8 continuation bytes
// belong to the character before.
std::size_t characters(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::uint8_t empty = 0;
    std::FILE* file = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : fmemopen(&empty, 1, "rb");
    fuzzing::check(file != nullptr, "fmemopen");
    if (!size)
        std::fgetc(file);
    const settings_file::Stored stored = settings_file::read(file);
    std::fclose(file);

    for (const auto& location : {stored.inputLocation, stored.outputLocation}) {
        if (!location)
            continue;
        fuzzing::check(characters(*location) <= settings_file::ReadLimit, "line longer than the read limit");
        // The loader cuts each stored location back to an existing folder;
        // the result is always a leading part of the text.
        const std::string folder = settings_file::trimToExistingFolder(*location);
        fuzzing::check(location->compare(0, folder.size(), folder) == 0, "trimmed text is no prefix");
    }
    // A later line is only there when the earlier ones are.
    fuzzing::check(!stored.outputLocation || stored.inputLocation, "line 6 without line 5");
    return 0;
}
