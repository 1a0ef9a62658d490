#include "app/WindowSettings.h"

#include "app/SettingsFile.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

const char* const SettingsFileName = "fail.ini";

} // namespace

DialogLocations loadSettingsFile(WindowModel& model, const std::string& folder, const DialogLocations& dialogs,
                                 Changes& changes)
{
    std::optional<settings_file::Stored> stored;
    if (std::FILE* file = platform::openFile(folder + SettingsFileName, "rb")) {
        stored = settings_file::read(file);
        std::fclose(file);
    }
    return model.applySettings(stored ? &*stored : nullptr, folder, dialogs, changes);
}

bool saveSettingsFile(const WindowModel& model, const std::string& folder, const DialogLocations& dialogs)
{
    const std::string path = folder + SettingsFileName;
    // Earlier saves wrote "fail.ini.new" beside the file; one left by a save
    // that was killed goes now.
    std::error_code ignored;
    std::filesystem::remove(platform::fsPath(path + ".new"), ignored);
    std::string text = model.settingsText(dialogs);
#ifdef _WIN32
    // A Windows text file: each line ends with a carriage return and a line
    // feed, as Notepad and the program's earlier versions expect.
    std::string crlf;
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    text = std::move(crlf);
#endif
    int error = 0;
    return platform::writeWholeFile(path, text, error);
}
