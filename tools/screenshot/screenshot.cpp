// Renders the window and the about box to PNG files, the way a user sees
// them: the window after a build of a track chosen through the dialogs, the
// result view of that build, the window while building with every status
// line filled, and the about box.
//
//   kordava-screenshot window   OUT.png TRACK.plt POLYGON.plt
//   kordava-screenshot result   OUT.png TRACK.plt POLYGON.plt
//   kordava-screenshot desktop  OUT.png TRACK.plt POLYGON.plt  (the whole screen: both windows as placed)
//   kordava-screenshot failed   OUT.png TRACK.plt POLYGON.plt  (the result view of a build that failed)
//   kordava-screenshot building OUT.png
//   kordava-screenshot about    OUT.png
#include "app/ResultView.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "builder/Texts.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

// Answers the open dialog with the track and the save dialog with the output.
class AnsweredDialogs : public DialogSeam {
public:
    AnsweredDialogs(QString input, QString output) : input_(std::move(input)), output_(std::move(output)) {}
    bool execOpen(QWidget*, FileDialogState& state) override
    {
        state.fileName = input_;
        return true;
    }
    bool execSave(QWidget*, FileDialogState& state) override
    {
        state.fileName = output_;
        return true;
    }

private:
    QString input_, output_;
};

bool save(QWidget& widget, const QString& path)
{
    widget.show();
    QApplication::processEvents();
    return widget.grab().save(path, "PNG");
}

// Lets the window manager map and frame what was shown.
void settle()
{
    QEventLoop wait;
    QTimer::singleShot(1500, &wait, &QEventLoop::quit);
    wait.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallToolkitTranslations(app);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kordava-screenshot window|result|desktop|failed|building|about OUT.png [TRACK.plt POLYGON.plt]\n");
        return 2;
    }
    const QString mode = args[1];
    const QString out = args[2];
    bool saved = false;
    const bool result = mode == QLatin1String("result");
    const bool desktop = mode == QLatin1String("desktop");
    const bool failed = mode == QLatin1String("failed");
    if ((mode == QLatin1String("window") || result || desktop || failed) && args.size() >= 5) {
        AnsweredDialogs dialogs(args[3], args[4]);
        TTrevantForm form(QStringList{}, &dialogs);
        QEventLoop loop;
        QObject::connect(&form, &TTrevantForm::buildFinished, &loop, &QEventLoop::quit);
        if (desktop) {
            // Shown and framed first, as a dispatcher's window is when a
            // build ends.
            form.show();
            settle();
        }
        form.Button5Click();
        form.Button1Click();
        if (form.buildRunning())
            loop.exec();
        if (desktop) {
            // The window where it stands, the view where it opened by itself.
            settle();
            saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out, "PNG");
        } else if (failed) {
            // Opened through "Результат…": a failed build opens nothing by itself.
            form.ResultButtonClick();
            saved = form.resultView() && save(*form.resultView(), out);
        } else {
            saved = result ? form.resultView() && save(*form.resultView(), out) : save(form, out);
        }
    } else if (mode == QLatin1String("building")) {
        // The longest lines each label can be given, with the inputs
        // disabled as during a build.
        TTrevantForm form(QStringList{});
        form.TrackBar1->setValue(1000);
        form.TrackBar2->setValue(42);
        form.DisableInputs();
        form.showInputLine("/home/dispatcher/Кордава полигон/треки/2009/маршрут № 12 (объезд)/эталонный трек.plt");
        form.showOutputLine("/home/dispatcher/Кордава полигон/полигоны/2009/маршрут № 12 (объезд)/POLYGON_эталонный трек.plt");
        form.showOuterStatus(texts::OuterDone);
        form.showInnerStatus(texts::InnerDone);
        form.showAlert(texts::useResolution(100));
        form.showProgress(60);
        saved = save(form, out);
    } else if (mode == QLatin1String("about")) {
        TForm2 about;
        saved = save(about, out);
    }
    if (!saved) {
        std::fprintf(stderr, "kordava-screenshot: nothing written to %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
