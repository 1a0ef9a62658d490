#pragma once
// The open and save dialogs of the main window, as state plus one seam that
// shows them. The window keeps each dialog's file name and initial folder as
// the settings file and the name proposal expect; the seam decides how the
// dialog is answered: on screen by a user, or by a test.
#include <QString>

class QWidget;

struct FileDialogState {
    QString fileName;      // full path, or empty
    QString initialDir;    // folder the dialog opens in when fileName has none
    QString filter;        // "Track file (*.PLT *.plt);;All file (*)"
    QString defaultSuffix; // added to a name without one
    bool confirmOverwrite = false;
};

// The open dialog's filter: PLT files, and the GIS formats where this build
// reads them.
QString trackFileFilter();

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    // Shows the dialog; on OK stores the chosen name in state.fileName and
    // returns true; Cancel returns false and changes nothing.
    virtual bool execOpen(QWidget* parent, FileDialogState& state) = 0;
    virtual bool execSave(QWidget* parent, FileDialogState& state) = 0;
};

// The real dialogs.
class QtDialogSeam : public DialogSeam {
public:
    bool execOpen(QWidget* parent, FileDialogState& state) override;
    bool execSave(QWidget* parent, FileDialogState& state) override;
};
