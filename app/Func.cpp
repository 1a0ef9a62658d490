#include "app/Func.h"

#include "app/Unit1.h"

void LoadSettings(TTrevantForm&, const QString&) {}
void SaveSettings(TTrevantForm&, const QString&) {}
