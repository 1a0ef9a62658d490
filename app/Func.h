#pragma once
// The settings file fail.ini next to the program.
#include <QString>

class TTrevantForm;

void LoadSettings(TTrevantForm& form, const QString& folder);
void SaveSettings(TTrevantForm& form, const QString& folder);
