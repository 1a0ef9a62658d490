#pragma once
// The about box: what the program is for, whom to write to, the year of
// release. Created once at start-up and shown modally by the main window's
// "О программе" button; closing it only hides it.
#include <QDialog>
#include <QLabel>

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Image2; // the project's logo, 301 x 72
    QLabel* Label1; // author line and purpose, four lines
    QLabel* Label2; // e-mail
    QLabel* Label3; // web site
    QLabel* Label4; // telephone
    QLabel* Label5; // fax
    QLabel* Label6; // year of release
    QLabel* Image1; // the host tracking program's logo, 180 x 72
};

// The one about box of the program, made by start-up; null until then.
extern TForm2* Form2;

// The two pictures, drawn here rather than stored, so that the sources hold
// everything the box shows.
QPixmap DrawProjectLogo();
QPixmap DrawHostLogo();
