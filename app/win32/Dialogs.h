#pragma once
// The open and save dialogs of the main window, the system's own
// (GetOpenFileNameW, GetSaveFileNameW: they speak the user's language). Each
// keeps its file name and initial folder as the settings file and the name
// proposal expect them, in UTF-8.
#include <windows.h>

#include <string>

namespace win32 {

struct FileDialogState {
    std::string fileName;   // full path, or empty
    std::string initialDir; // the folder the dialog opens in when fileName has none
};

// OK stores the chosen name in state.fileName and returns true; Cancel
// returns false and changes nothing.
bool showOpenDialog(HWND owner, FileDialogState& state);
// Asks before overwriting a file; adds ".plt" to a name without an extension.
bool showSaveDialog(HWND owner, FileDialogState& state);

} // namespace win32
