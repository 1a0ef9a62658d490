#include "app/Dialogs.h"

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

bool QtDialogSeam::execOpen(QWidget* parent, FileDialogState& state)
{
    return runDialog(parent, state, QFileDialog::AcceptOpen);
}

bool QtDialogSeam::execSave(QWidget* parent, FileDialogState& state)
{
    return runDialog(parent, state, QFileDialog::AcceptSave);
}
