#pragma once
// Helpers of the window's tests: dialogs answered by the test, and the
// settings file next to the test executable, which is the window's exeFolder.
#include "app/Dialogs.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace app_testing {

// Every test program's windows listen for hand-over in a runtime folder of
// the program's own (mode 0700, as the window wants it). In the one folder
// of the user, the window of whichever test ran first at the same moment --
// in ctest -j, or in another checkout on the same machine -- held the socket,
// and every other test's window said "Нет приёма: уже есть окно" to the end
// of its builds, in Label9 and in the result view.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "kordava-app-test-XXXXXX").string();
        if (::mkdtemp(name.data())) {
            folder_ = name;
            ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        }
    }
    ~PrivateRuntimeFolder()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::string folder_;
};
inline const PrivateRuntimeFolder privateRuntimeFolder;

// Answers the open and save dialogs as a test says, and keeps what each
// dialog was opened with.
class ScriptedDialogs : public DialogSeam {
public:
    bool openOk = true;
    QString openName;
    int openShown = 0;

    bool saveOk = true;
    QString saveName; // empty: OK keeps the name the dialog was opened with
    int saveShown = 0;
    QStringList saveOffered; // file name of each showing of the save dialog

    bool execOpen(QWidget*, FileDialogState& state) override
    {
        ++openShown;
        if (!openOk)
            return false;
        state.fileName = openName;
        return true;
    }
    bool execSave(QWidget*, FileDialogState& state) override
    {
        ++saveShown;
        saveOffered << state.fileName;
        if (!saveOk)
            return false;
        if (!saveName.isEmpty())
            state.fileName = saveName;
        return true;
    }
};

inline QString exeFolder()
{
    return QString::fromStdString(platform::executableFolder());
}

inline QString settingsPath()
{
    return exeFolder() + QStringLiteral("fail.ini");
}

inline void removeSettings()
{
    QFile::remove(settingsPath());
}

inline void writeSettings(const QByteArray& bytes)
{
    QFile file(settingsPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray readSettings()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool settingsExist()
{
    return QFile::exists(settingsPath());
}

} // namespace app_testing
