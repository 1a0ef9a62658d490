#include "app/Unit2.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
}
