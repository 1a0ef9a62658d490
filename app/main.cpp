// Start-up: the main window, the about box, the message loop.
#include "app/Startup.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/Beep.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>

int main(int argc, char** argv)
{
    // A file that reaches the size limit (ulimit -f) fails its write with
    // EFBIG, which the window reports, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    InstallToolkitTranslations(app);
    return RunGuarded(
        [&] {
            platform::setBeepHandler([](int, int) {
                QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
            });
            QStringList params = QApplication::arguments();
            params.removeFirst();
            TTrevantForm form(params);
            TForm2 about;
            Form2 = &about;
            form.show();
            app.exec();
            Form2 = nullptr;
        },
        [](const QString& message) {
            QMessageBox::critical(nullptr, QApplication::applicationName(), message);
        });
}
