// The settings file between the Qt window's dialogs and the disk. What its
// lines hold and how each is checked when read back is the window model's
// rule (app/WindowModel.h), the file on disk is app/WindowSettings.h's; here
// the dialogs' locations go in and out as the Qt window keeps them.
#include "app/Func.h"

#include "app/SettingsFile.h"
#include "app/Unit1.h"
#include "app/WindowModel.h"
#include "app/WindowSettings.h"

#include <string>

namespace {

DialogLocations dialogLocations(const TTrevantForm& form)
{
    return {form.OpenDialog1.initialDir.toStdString(), form.OpenDialog1.fileName.toStdString(),
            form.SaveDialog1.initialDir.toStdString(), form.SaveDialog1.fileName.toStdString()};
}

} // namespace

void LoadSettings(TTrevantForm& form, const QString& folder)
{
    Changes changes;
    const DialogLocations dialogs = loadSettingsFile(form.model(), folder.toStdString(), dialogLocations(form), changes);
    form.showChanges(changes);
    form.OpenDialog1.initialDir = QString::fromStdString(dialogs.openFolder);
    form.OpenDialog1.fileName = QString::fromStdString(dialogs.openName);
    form.SaveDialog1.initialDir = QString::fromStdString(dialogs.saveFolder);
    form.SaveDialog1.fileName = QString::fromStdString(dialogs.saveName);
}

bool SaveSettings(TTrevantForm& form, const QString& folder)
{
    return saveSettingsFile(form.model(), folder.toStdString(), dialogLocations(form));
}

QString TrimToExistingFolder(const QString& text)
{
    return QString::fromStdString(settings_file::trimToExistingFolder(text.toStdString()));
}
