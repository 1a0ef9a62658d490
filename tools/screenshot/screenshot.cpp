// Renders the window and the about box to PNG files, the way a user sees
// them: the window after a build of a track chosen through the dialogs, the
// result view of that build, the window while building with every status
// line filled, and the about box.
//
//   kordava-screenshot window   OUT.png TRACK.plt POLYGON.plt
//   kordava-screenshot result   OUT.png TRACK.plt POLYGON.plt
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallToolkitTranslations(app);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kordava-screenshot window|result|building|about OUT.png [TRACK.plt POLYGON.plt]\n");
        return 2;
    }
    const QString mode = args[1];
    const QString out = args[2];
    bool saved = false;
    const bool result = mode == QLatin1String("result");
    if ((mode == QLatin1String("window") || result) && args.size() >= 5) {
        AnsweredDialogs dialogs(args[3], args[4]);
        TTrevantForm form(QStringList{}, &dialogs);
        QEventLoop loop;
        QObject::connect(&form, &TTrevantForm::buildFinished, &loop, &QEventLoop::quit);
        form.Button5Click();
        form.Button1Click();
        if (form.buildRunning())
            loop.exec();
        saved = result ? form.resultView() && save(*form.resultView(), out) : save(form, out);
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
