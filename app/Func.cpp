// The settings file. Lines 1 to 4 hold the track bar positions, lines 5 and 6
// the open and save dialogs' last file (when one was chosen in that run) or
// their initial folder. Read back, each line is checked on its own: a bad
// line leaves its setting alone and never spoils the others.
#include "app/Func.h"

#include "app/PathNames.h"
#include "app/SettingsFile.h"
#include "app/Unit1.h"
#include "platform/Paths.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

const char* const SettingsFileName = "fail.ini";

bool inRange(const std::optional<long long>& value, long long lo, long long hi)
{
    return value && *value >= lo && *value <= hi;
}


QString defaultInputName(const QString& folder)
{
    return folder + QStringLiteral("IN.plt");
}

// Built from the open dialog's file name as it stands at that moment.
QString defaultOutputName(const TTrevantForm& form, const QString& folder)
{
    return folder + QStringLiteral("POLYGON_") + nameOf(form.OpenDialog1.fileName);
}

} // namespace

void LoadSettings(TTrevantForm& form, const QString& folder)
{
    const std::string path = (folder + QString::fromLatin1(SettingsFileName)).toStdString();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        const QString output = defaultOutputName(form, folder);
        form.SaveDialog1.initialDir = folderOf(output);
        form.SaveDialog1.fileName = output;
        const QString input = defaultInputName(folder);
        form.OpenDialog1.initialDir = folderOf(input);
        form.OpenDialog1.fileName = input;
        return;
    }
    const settings_file::Stored stored = settings_file::read(file);
    std::fclose(file);
    const auto& resolution = stored.resolution;
    const auto& bandWidth = stored.bandWidth;
    const auto& outerStrength = stored.outerStrength;
    const auto& innerStrength = stored.innerStrength;

    if (inRange(resolution, 10, 1000))
        form.TrackBar1->setValue(static_cast<int>(*resolution));
    // The filter bars apply the band-width rule; the stored band width comes
    // after them and so wins over the rule.
    if (inRange(outerStrength, 1, 10))
        form.TrackBar3->setValue(static_cast<int>(*outerStrength));
    if (inRange(innerStrength, 1, 10))
        form.TrackBar4->setValue(static_cast<int>(*innerStrength));
    if (inRange(bandWidth, 2, 42))
        form.TrackBar2->setValue(static_cast<int>(*bandWidth));

    if (stored.inputLocation) {
        form.OpenDialog1.initialDir = TrimToExistingFolder(QString::fromStdString(*stored.inputLocation));
    } else {
        form.OpenDialog1.initialDir = folder;
        form.OpenDialog1.fileName = defaultInputName(folder);
    }
    if (stored.outputLocation) {
        form.SaveDialog1.initialDir = TrimToExistingFolder(QString::fromStdString(*stored.outputLocation));
    } else {
        form.SaveDialog1.initialDir = folder;
        form.SaveDialog1.fileName = defaultOutputName(form, folder);
    }
}

void SaveSettings(TTrevantForm& form, const QString& folder)
{
    const std::string path = (folder + QString::fromLatin1(SettingsFileName)).toStdString();
    // A file that is there but may not be written stays as it is, as it
    // would if it were opened for writing in place.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return;
    // Written beside the file and put in its place only once complete: a
    // save that fails part-way (a full disk, a quota) leaves the earlier file
    // whole instead of emptied.
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return;
    std::fprintf(file, "%d\n", form.TrackBar1->value());
    std::fprintf(file, "%d\n", form.TrackBar2->value());
    std::fprintf(file, "%d\n", form.TrackBar3->value());
    std::fprintf(file, "%d\n", form.TrackBar4->value());
    // A file chosen in this run is kept as a full path; otherwise the folder
    // the dialog would open in is kept again.
    const QString input = form.inputChosen ? form.OpenDialog1.fileName : form.OpenDialog1.initialDir;
    const QString output = form.outputChosen ? form.SaveDialog1.fileName : form.SaveDialog1.initialDir;
    std::fprintf(file, "%s\n", input.toStdString().c_str());
    std::fprintf(file, "%s\n", output.toStdString().c_str());
    const bool written = !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

QString TrimToExistingFolder(const QString& text)
{
    return QString::fromStdString(settings_file::trimToExistingFolder(text.toStdString()));
}
