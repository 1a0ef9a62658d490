#include "app/Dialogs.h"

#include "formats/OgrFormats.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

bool runDialog(QWidget* parent, FileDialogState& state, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(state.filter);
    if (!state.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(state.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !state.confirmOverwrite);
    const QFileInfo info(state.fileName);
    const QString folder = state.fileName.contains('/') ? info.absolutePath() : state.initialDir;
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!info.fileName().isEmpty())
        dialog.selectFile(info.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.fileName = dialog.selectedFiles().first();
    return true;
}

} // namespace

QString trackFileFilter()
{
    // Names are matched as they are spelled: each extension in both cases.
    QString patterns = QStringLiteral("*.PLT *.plt");
    if (ogrBuilt())
        for (const char* ext : OgrTrackExtensions)
            patterns += QStringLiteral(" *.%1 *.%2").arg(QString::fromLatin1(ext).toUpper(), QString::fromLatin1(ext));
    return QStringLiteral("Track file (%1);;All file (*)").arg(patterns);
}

bool QtDialogSeam::execOpen(QWidget* parent, FileDialogState& state)
{
    return runDialog(parent, state, QFileDialog::AcceptOpen);
}

bool QtDialogSeam::execSave(QWidget* parent, FileDialogState& state)
{
    return runDialog(parent, state, QFileDialog::AcceptSave);
}
