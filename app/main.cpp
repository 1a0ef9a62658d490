// Start-up: the main window, the about box, the message loop.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/Beep.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        platform::setBeepHandler([](int, int) {
            QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
        });
        QStringList params = QApplication::arguments();
        params.removeFirst();
        TTrevantForm form(params);
        TForm2 about(&form);
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Кордава полигон"), QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Кордава полигон"), QString());
    }
    // Exit status 0 in every case.
    return 0;
}
