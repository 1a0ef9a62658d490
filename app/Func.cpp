// The settings file between the window's dialogs and the disk. What its
// lines hold and how each is checked when read back is the window model's
// rule (app/WindowModel.h); here the file is read and written, and the
// dialogs' locations go in and out as the Qt window keeps them.
#include "app/Func.h"

#include "app/SettingsFile.h"
#include "app/Unit1.h"
#include "app/WindowModel.h"
#include "platform/WholeFile.h"

#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

const char* const SettingsFileName = "fail.ini";

DialogLocations dialogLocations(const TTrevantForm& form)
{
    return {form.OpenDialog1.initialDir.toStdString(), form.OpenDialog1.fileName.toStdString(),
            form.SaveDialog1.initialDir.toStdString(), form.SaveDialog1.fileName.toStdString()};
}

} // namespace

void LoadSettings(TTrevantForm& form, const QString& folder)
{
    const std::string path = (folder + QString::fromLatin1(SettingsFileName)).toStdString();
    std::optional<settings_file::Stored> stored;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        stored = settings_file::read(file);
        std::fclose(file);
    }
    Changes changes;
    const DialogLocations dialogs = form.model().applySettings(stored ? &*stored : nullptr, folder.toStdString(),
                                                               dialogLocations(form), changes);
    form.showChanges(changes);
    form.OpenDialog1.initialDir = QString::fromStdString(dialogs.openFolder);
    form.OpenDialog1.fileName = QString::fromStdString(dialogs.openName);
    form.SaveDialog1.initialDir = QString::fromStdString(dialogs.saveFolder);
    form.SaveDialog1.fileName = QString::fromStdString(dialogs.saveName);
}

bool SaveSettings(TTrevantForm& form, const QString& folder)
{
    const std::string path = (folder + QString::fromLatin1(SettingsFileName)).toStdString();
    // Earlier saves wrote "fail.ini.new" beside the file; one left by a save
    // that was killed goes now.
    ::unlink((path + ".new").c_str());
    int error = 0;
    return platform::writeWholeFile(path, form.model().settingsText(dialogLocations(form)), error);
}

QString TrimToExistingFolder(const QString& text)
{
    return QString::fromStdString(settings_file::trimToExistingFolder(text.toStdString()));
}
