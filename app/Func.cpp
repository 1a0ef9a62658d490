// The settings file. Lines 1 to 4 hold the track bar positions, lines 5 and 6
// the open and save dialogs' last file (when one was chosen in that run) or
// their initial folder. Read back, each line is checked on its own: a bad
// line leaves its setting alone and never spoils the others.
#include "app/Func.h"

#include "app/PathNames.h"
#include "app/SettingsFile.h"
#include "app/Unit1.h"
#include "builder/BuildParameters.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

const char* const SettingsFileName = "fail.ini";

// The least band width line 2 of the file may hold.
constexpr int StoredBandWidthLeast = 2;

bool inRange(const std::optional<long long>& value, ParameterRange range)
{
    return value && range.contains(*value);
}


QString defaultInputName(const QString& folder)
{
    return folder + QStringLiteral("IN.plt");
}

// Built from the open dialog's file name as it stands at that moment.
QString defaultOutputName(const TTrevantForm& form, const QString& folder)
{
    return folder + polygonNameFor(form.OpenDialog1.fileName);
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

    if (inRange(resolution, ResolutionRange))
        form.TrackBar1->setValue(static_cast<int>(*resolution));
    // The filter bars apply the band-width rule; the stored band width comes
    // after them and so wins over the rule.
    if (inRange(outerStrength, FilterStrengthRange))
        form.TrackBar3->setValue(static_cast<int>(*outerStrength));
    if (inRange(innerStrength, FilterStrengthRange))
        form.TrackBar4->setValue(static_cast<int>(*innerStrength));
    // The file's own range of band widths starts below the bar's: a stored
    // 2 moves the bar to its least.
    if (inRange(bandWidth, {StoredBandWidthLeast, BandWidthRange.hi, BandWidthRange.even}))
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

bool SaveSettings(TTrevantForm& form, const QString& folder)
{
    const std::string path = (folder + QString::fromLatin1(SettingsFileName)).toStdString();
    // Earlier saves wrote "fail.ini.new" beside the file; one left by a save
    // that was killed goes now.
    ::unlink((path + ".new").c_str());
    // A file chosen in this run is kept as a full path; otherwise the folder
    // the dialog would open in is kept again.
    const QString input = form.inputChosen ? form.OpenDialog1.fileName : form.OpenDialog1.initialDir;
    const QString output = form.outputChosen ? form.SaveDialog1.fileName : form.SaveDialog1.initialDir;
    std::string text;
    for (const int position :
         {form.TrackBar1->value(), form.TrackBar2->value(), form.TrackBar3->value(), form.TrackBar4->value()})
        text += std::to_string(position) + "\n";
    text += input.toStdString() + "\n";
    text += output.toStdString() + "\n";
    int error = 0;
    return platform::writeWholeFile(path, text, error);
}

QString TrimToExistingFolder(const QString& text)
{
    return QString::fromStdString(settings_file::trimToExistingFolder(text.toStdString()));
}
