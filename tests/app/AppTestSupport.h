#pragma once
// Helpers of the window's tests: dialogs answered by the test, and the
// settings file next to the test executable, which is the window's exeFolder.
#include "app/Dialogs.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace app_testing {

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
