/*
 * Shows the toolkit's file dialog for both opening and saving, and builds the track filter. Both
 * seam methods end in runDialog, which differs only by mode: it sets the dialog up from the state,
 * runs it and writes back the chosen name alone.
 */
#include "app/Dialogs.h"

#include "formats/OgrFormats.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// The toolkit names a folder's type in English whatever the language.
class RussianTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QStringLiteral("Папка") : QFileIconProvider::type(info);
    }
};

bool runDialog(QWidget* parent, FileDialogState& state, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving also takes a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(state.filter);
    if (!state.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(state.defaultSuffix);
    // The option is a negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !state.confirmOverwrite);
    const QFileInfo info(state.fileName);
    // A bare name has no folder of its own: absolutePath would resolve it against the working
    // directory, so initialDir is used instead.
    const QString folder = state.fileName.contains('/') ? info.absolutePath() : state.initialDir;
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!info.fileName().isEmpty())
        dialog.selectFile(info.fileName());
    // The dialog does not own the provider, so it has to live here until exec returns.
    RussianTypes types;
    dialog.setIconProvider(&types);
    // The detail view's columns at least as wide as their Russian headers
    // ("Дата изменения" is cut at the toolkit's widths).
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setMinimumSectionSize(std::max(header->minimumSectionSize(), 60));
        // Only widens: a section of 100 with a hint of 110 becomes 126, one of 200 stays.
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i) + 16));
    }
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
    // An entry "abc" would add " *.ABC *.abc"; a build without the GIS reader offers PLT alone.
    if (ogrBuilt())
        for (const char* ext : OgrTrackExtensions)
            patterns += QStringLiteral(" *.%1 *.%2").arg(QString::fromLatin1(ext).toUpper(), QString::fromLatin1(ext));
    return QStringLiteral("Файл трека (%1);;Все файлы (*)").arg(patterns);
}

bool QtDialogSeam::execOpen(QWidget* parent, FileDialogState& state)
{
    return runDialog(parent, state, QFileDialog::AcceptOpen);
}

bool QtDialogSeam::execSave(QWidget* parent, FileDialogState& state)
{
    return runDialog(parent, state, QFileDialog::AcceptSave);
}
