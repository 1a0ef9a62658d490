// The settings file. Lines 1 to 4 hold the track bar positions, lines 5 and 6
// the open and save dialogs' last file (when one was chosen in that run) or
// their initial folder. Read back, each line is checked on its own: a bad
// line leaves its setting alone and never spoils the others.
#include "app/Func.h"

#include "app/Unit1.h"
#include "platform/Paths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

const char* const SettingsFileName = "fail.ini";

// The file has always been read 199 characters at a time, the line end
// counting as one character: a longer line is cut, and its rest is read as
// the next line. Either line end is accepted ("\r\n" counts as one), and a
// UTF-8 character is never split: the limit counts characters, not bytes.
constexpr int ReadLimit = 199;

// False at the end of the file, before any character of a line.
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

// A decimal integer at the start of the line: blanks skipped, optional sign,
// the rest of the line ignored. Nothing when the line holds no number.
std::optional<long long> parseNumber(const std::string& line)
{
    const char* begin = line.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin)
        return std::nullopt;
    return value;
}

bool inRange(const std::optional<long long>& value, long long lo, long long hi)
{
    return value && *value >= lo && *value <= hi;
}

QString folderOf(const QString& path)
{
    return QString::fromStdString(platform::extractFilePath(path.toStdString()));
}

QString nameOf(const QString& path)
{
    return QString::fromStdString(platform::extractFileName(path.toStdString()));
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
    std::array<std::string, 6> lines;
    std::array<bool, 6> present{};
    for (std::size_t i = 0; i < lines.size(); ++i)
        present[i] = readLine(file, lines[i]);
    std::fclose(file);

    auto number = [&](std::size_t i) { return present[i] ? parseNumber(lines[i]) : std::nullopt; };
    const auto resolution = number(0);
    const auto bandWidth = number(1);
    const auto outerStrength = number(2);
    const auto innerStrength = number(3);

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

    if (present[4]) {
        form.OpenDialog1.initialDir = TrimToExistingFolder(QString::fromStdString(lines[4]));
    } else {
        form.OpenDialog1.initialDir = folder;
        form.OpenDialog1.fileName = defaultInputName(folder);
    }
    if (present[5]) {
        form.SaveDialog1.initialDir = TrimToExistingFolder(QString::fromStdString(lines[5]));
    } else {
        form.SaveDialog1.initialDir = folder;
        form.SaveDialog1.fileName = defaultOutputName(form, folder);
    }
}

void SaveSettings(TTrevantForm& form, const QString& folder)
{
    const std::string path = (folder + QString::fromLatin1(SettingsFileName)).toStdString();
    std::FILE* file = std::fopen(path.c_str(), "w");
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
    std::fclose(file);
}

QString TrimToExistingFolder(const QString& text)
{
    std::string path = text.toStdString();
    while (!platform::directoryExists(path)) {
        const auto cut = path.rfind(platform::PathDelimiter);
        if (cut == std::string::npos)
            break;
        path.erase(cut);
    }
    return QString::fromStdString(path);
}
