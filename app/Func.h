#pragma once
// The settings file fail.ini next to the program: the four track bar
// positions and the last input and output locations, six text lines.
#include <QString>

class TTrevantForm;

// Reads folder + "fail.ini" and applies it to the window's track bars and
// dialogs; a missing file or line gives the defaults built from folder.
void LoadSettings(TTrevantForm& form, const QString& folder);
// Writes folder + "fail.ini" anew, published whole (platform/WholeFile.h):
// a save that fails part-way leaves the earlier file as it was. A file that
// is there but may not be written is left alone, and that is a save that
// failed too. False when the settings could not be saved.
bool SaveSettings(TTrevantForm& form, const QString& folder);
// Cuts a path back, one delimiter at a time, until it names an existing
// folder; without a delimiter left, what remains is returned.
QString TrimToExistingFolder(const QString& text);
