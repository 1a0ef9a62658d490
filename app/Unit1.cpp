// The main window, its start-up run modes, its parameter rules, and the start
// and end of builds.
#include "app/Unit1.h"

#include "app/AlertTexts.h"
#include "app/Func.h"
#include "app/PathNames.h"
#include "app/ResultView.h"
#include "app/Unit2.h"
#include "app/WindowTexts.h"
#include "builder/BuildParameters.h"
#include "builder/OutlineSteps.h"
#include "builder/Potok.h"
#include "builder/Texts.h"
#include "formats/FormatTexts.h"
#include "formats/OgrFormats.h"
#include "platform/Paths.h"
#include "results/AfterBuild.h"
#include "values/GroundScale.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>
#include <initializer_list>
#include <utility>


namespace {

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
// Neither done nor failed: cancelled, cut short, or a warning about the
// receiving program.
const QColor Amber(176, 96, 0);

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

// The colour of a zone line: only what went well is green.
const QColor& zoneLineColour(const std::string& text)
{
    if (text == texts::TableError || text == texts::InnerCut)
        return Red;
    if (text == texts::OuterOziErrors || text == texts::InnerOziErrors || text == window_texts::OuterCancelled)
        return Amber;
    return Green;
}

void setFontColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QSlider* makeTrackBar(QWidget* parent, ParameterRange range, int tick, int position)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(range.lo, range.hi);
    bar->setTickInterval(tick);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setSingleStep(1);
    bar->setPageStep(tick);
    bar->setValue(position);
    return bar;
}


} // namespace

QFont WindowFont()
{
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(11);
    return font;
}

QString DeviationText(std::int32_t bandWidth, std::int32_t resolution)
{
    return QString::fromStdString(ground::permittedDeviationText(ground::permittedDeviation(bandWidth, resolution)));
}

QString ResolutionText(int resolution)
{
    return QStringLiteral("Разрешение: %1").arg(resolution);
}

TTrevantForm::TTrevantForm(const QStringList& params, DialogSeam* dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), mainThread_(this)
{
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<QtDialogSeam>();
        dialogs_ = ownDialogs_.get();
    }
    createControls();
    setWindowTitle(QStringLiteral("Кордава полигон " KORDAVA_VERSION_TEXT));
    setFontColour(Label1, Green);
    setFontColour(Label2, Green);
    inputChosen = outputChosen = outputNameProposed = false;
    exeFolder = QString::fromStdString(platform::executableFolder());
    OpenDialog1.initialDir = exeFolder; // the program's own folder until the settings say otherwise
    LoadSettings(*this, exeFolder);
    startHandOver();

    if (params.size() > 1) {
        DisableInputs();
        StartBuild(params[0], params[1]);
    }
    if (params.size() == 1) {
        DisableInputs();
        if (dialogs_->execSave(this, SaveDialog1)) {
            outputNameProposed = true;
            StartBuild(params[0], SaveDialog1.fileName);
        } else {
            EnableInputs();
        }
    }
    FormCreate();
}

TTrevantForm::~TTrevantForm()
{
    handOver_.reset(); // no message may reach a window being taken apart
    closing_ = true;
    // A window destroyed without being closed must not leave the job calling
    // into it either.
    WaitForWorker();
}

void TTrevantForm::createControls()
{
    setFont(WindowFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(610, 327);

    // Labels and static texts size themselves to their text; the designer's
    // sizes of the static texts were made for another font.
    auto label = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto button = [this](const QString& text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(x, y, w, h);
        return b;
    };
    // A check box is at least as wide as its caption needs.
    const BuildParameters defaults;
    auto checkBox = [this](const QString& text, int x, int y, int w, int h, bool checked) {
        auto* c = new QCheckBox(text, this);
        c->setChecked(checked);
        c->setGeometry(x, y, std::max(w, c->sizeHint().width()), h);
        return c;
    };

    StaticText3 = label(QStringLiteral("Входной файл:"), 8, 0);
    Label1 = label(QStringLiteral("Файл не открыт"), 96, 0);
    StaticText4 = label(QStringLiteral("Выходной файл:"), 8, 16);
    Label2 = label(QStringLiteral("Файл не создан"), 96, 16);
    Button5 = button(QStringLiteral("Открыть файл"), 8, 40, 217, 33);
    Button1 = button(QStringLiteral("ПОСТРОИТЬ ПОЛИГОН"), 8, 88, 217, 33);
    Button2 = button(QStringLiteral("Настройки по умолчанию"), 8, 136, 217, 33);
    Button3 = button(QStringLiteral("Отмена"), 8, 184, 97, 33);
    Button3->setEnabled(false);
    Button4 = button(QStringLiteral("О программе"), 128, 184, 99, 33);
    StaticText1 = label(QStringLiteral("Точно (много точек)"), 248, 32);
    Label7 = label(ResolutionText(defaults.resolution), 384, 32);
    StaticText2 = label(QStringLiteral("Грубо (мало точек)"), 496, 32);
    TrackBar1 = makeTrackBar(this, ResolutionRange, 100, defaults.resolution);
    TrackBar1->setGeometry(240, 48, 361, 33);
    Label8 = label(DeviationText(defaults.bandWidth, defaults.resolution), 360, 88);
    TrackBar2 = makeTrackBar(this, BandWidthRange, 2, defaults.bandWidth);
    TrackBar2->setGeometry(240, 104, 361, 41);
    CheckBox3 = checkBox(QStringLiteral("Фильтр точек внешней зоны"), 240, 160, 169, 17, defaults.filterOuter);
    CheckBox4 = checkBox(QStringLiteral("Фильтр точек внутренней зоны"), 416, 160, 185, 17, defaults.filterInner);
    TrackBar3 = makeTrackBar(this, FilterStrengthRange, 1, defaults.outerStrength);
    TrackBar3->setGeometry(232, 184, 184, 33); // one pixel narrower: it overlapped TrackBar4
    TrackBar4 = makeTrackBar(this, FilterStrengthRange, 1, defaults.innerStrength);
    TrackBar4->setGeometry(416, 184, 185, 33);
    // CheckBox6 and CheckBox2 stand 8 pixels right of the designer's place, in
    // line with TrackBar3, so that CheckBox1's caption fits in front of them;
    // CheckBox2 is one pixel narrower to end where CheckBox5 begins.
    CheckBox7 = checkBox(QStringLiteral("Замкнуть начало и конец трека"), 8, 232, 193, 17, defaults.closeTrack);
    CheckBox6 = checkBox(QStringLiteral("Строить внешний полигон"), 232, 232, 161, 17, defaults.buildOuter);
    CheckBox1 = checkBox(QStringLiteral("Вывод дополнительной информации"), 8, 256, 209, 17, defaults.verbose);
    CheckBox2 = checkBox(QStringLiteral("Строить внутренний полигон"), 232, 256, 184, 17, defaults.buildInner);
    CheckBox5 = checkBox(QStringLiteral("Учесть  скругление земли"), 416, 256, 169, 17, defaults.earthCurvature);
    CheckBox5->setEnabled(false);
    Label10 = label(QString(), 8, 280);
    Label11 = label(QString(), 224, 280);
    Label9 = label(QString(), 440, 280);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 296, 593, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ResultButton = button(QStringLiteral("Результат…"), 240, 85, 110, 18);
    ResultButton->setToolTip(QStringLiteral("Показать результат последнего построения"));
    ResultButton->setEnabled(false);
    // Under TrackBar4 and beside CheckBox6, where it moves nothing; the
    // window learns a file's parts from the build that read it, so the
    // picker is hidden until then. A spin box, as a file may have thousands
    // of parts.
    PartBox = new QSpinBox(this);
    PartBox->setGeometry(416, 229, 185, 22);
    PartBox->setToolTip(QString::fromUtf8(window_texts::PartsTip));
    ShowParts(0);

    const std::pair<QWidget*, const char*> names[] = {
        {StaticText1, "StaticText1"}, {StaticText2, "StaticText2"}, {StaticText3, "StaticText3"},
        {StaticText4, "StaticText4"}, {Label1, "Label1"},           {Label2, "Label2"},
        {Label7, "Label7"},           {Label8, "Label8"},           {Label9, "Label9"},
        {Label10, "Label10"},         {Label11, "Label11"},         {Button1, "Button1"},
        {Button2, "Button2"},         {Button3, "Button3"},         {Button4, "Button4"},
        {Button5, "Button5"},         {TrackBar1, "TrackBar1"},     {TrackBar2, "TrackBar2"},
        {TrackBar3, "TrackBar3"},     {TrackBar4, "TrackBar4"},     {CheckBox1, "CheckBox1"},
        {CheckBox2, "CheckBox2"},     {CheckBox3, "CheckBox3"},     {CheckBox4, "CheckBox4"},
        {CheckBox5, "CheckBox5"},     {CheckBox6, "CheckBox6"},     {CheckBox7, "CheckBox7"},
        {ProgressBar1, "ProgressBar1"}, {ResultButton, "ResultButton"}, {PartBox, "PartBox"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    OpenDialog1.filter = trackFileFilter();
    SaveDialog1.filter = QStringLiteral("Файл полигона (*.plt)");
    SaveDialog1.defaultSuffix = QStringLiteral("plt");
    SaveDialog1.confirmOverwrite = true;

    // A move by the user (keys, mouse, wheel) is announced before the value
    // changes: which way it went decides how an odd position is rounded.
    int bar = 0;
    for (QSlider* slider : {TrackBar1, TrackBar2}) {
        connect(slider, &QAbstractSlider::actionTriggered, this,
                [this, slider, bar](int) { movedDown_[bar] = slider->sliderPosition() < slider->value(); });
        ++bar;
    }
    // Connected only now, so that the designer values above run no handler.
    connect(TrackBar1, &QSlider::valueChanged, this, &TTrevantForm::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &TTrevantForm::TrackBar2Change);
    connect(TrackBar3, &QSlider::valueChanged, this, &TTrevantForm::TrackBar3Change);
    connect(TrackBar4, &QSlider::valueChanged, this, &TTrevantForm::TrackBar4Change);
    connect(CheckBox1, &QCheckBox::toggled, this, &TTrevantForm::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TTrevantForm::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TTrevantForm::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TTrevantForm::CheckBox4Click);
    connect(Button1, &QPushButton::clicked, this, &TTrevantForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TTrevantForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TTrevantForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TTrevantForm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TTrevantForm::Button5Click);
    connect(ResultButton, &QPushButton::clicked, this, &TTrevantForm::ResultButtonClick);
}

void TTrevantForm::FormCreate()
{
    setWindowState(Qt::WindowNoState);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    exeFolder = QString::fromStdString(platform::executableFolder());
    LoadSettings(*this, exeFolder);
}

// ---- builds ----

bool TTrevantForm::StartBuild(const QString& inputName, const QString& outputName)
{
    // A handed-over track reads no file; a track file (or a file of its
    // shapefile set) is never written over.
    AfterBuildRequest files;
    files.input = inputName.toStdString();
    files.output = outputName.toStdString();
    if (!receivedTrack && fileClash(files)) {
        showAlert(window_texts::OutputIsTrack);
        EnableInputs();
        return false;
    }
    auto* job = new Potok(mainThread_, *this);
    currentWorker = job;
    job->setFreeOnTerminate(true);
    startedWith_ = parameters();
    applyParameters(*job, startedWith_);
    outerFilterStrength = startedWith_.outerStrength;
    innerFilterStrength = startedWith_.innerStrength;
    job->inputName = inputName.toStdString();
    job->foreignTracks = ogrTrackReader();
    job->outputName = outputName.toStdString();
    job->receivedTrack = receivedTrack;
    buildFromBlock_ = receivedTrack != nullptr;
    job->setOnTerminate([this](platform::Thread& thread) { PotokTerminate(static_cast<Potok&>(thread)); });
    resetBuildLines();
    ResultButton->setEnabled(false);
    if (resultView_)
        resultView_->buildStarted();
    job->Start();
    return true;
}

BuildParameters TTrevantForm::parameters() const
{
    BuildParameters p;
    p.resolution = TrackBar1->value();
    p.bandWidth = TrackBar2->value();
    p.outerStrength = TrackBar3->value();
    p.innerStrength = TrackBar4->value();
    p.filterOuter = CheckBox3->isChecked();
    p.filterInner = CheckBox4->isChecked();
    p.buildOuter = CheckBox6->isChecked();
    p.buildInner = CheckBox2->isChecked();
    p.closeTrack = CheckBox7->isChecked();
    p.earthCurvature = CheckBox5->isChecked();
    p.verbose = CheckBox1->isChecked();
    p.part = PartBox->isHidden() ? 0 : PartBox->value();
    return p;
}

void TTrevantForm::DisableInputs()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button4, Button5, TrackBar1, TrackBar2,
                                                      TrackBar3, TrackBar4, CheckBox1, CheckBox2, CheckBox3,
                                                      CheckBox4, CheckBox5, CheckBox6, CheckBox7, PartBox})
        w->setEnabled(false);
    Button3->setEnabled(true);
}

void TTrevantForm::EnableInputs()
{
    // TrackBar3 and TrackBar4 come back whatever CheckBox3 and CheckBox4
    // say; CheckBox5 only follows CheckBox1 when that is checked.
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button4, Button5, TrackBar1, TrackBar2,
                                                      TrackBar3, TrackBar4, CheckBox1, CheckBox2, CheckBox3,
                                                      CheckBox4, CheckBox6, CheckBox7, PartBox})
        w->setEnabled(true);
    Button3->setEnabled(false);
    if (CheckBox1->isChecked())
        CheckBox5->setEnabled(true);
}

void TTrevantForm::PotokTerminate(Potok& job)
{
    // Cancel goes first, so nothing can reach the job that is about to be freed.
    currentWorker = nullptr;
    if (const std::optional<TrackBounds> bounds = job.bounds())
        trackBounds = *bounds;
    // What the result view needs is taken now: the job frees its points
    // when this returns.
    finishBuildLines(job);
    std::unique_ptr<CapturedBuild> result =
        CapturedBuild::capture(job, startedWith_, job.receivedTrack != nullptr, static_cast<std::int32_t>(deviceNumber),
                               problems_);
    const bool wroteZones = result->finished().pointLines > 0;
    // The parts of the file this build read (also when it built one alone),
    // unless a handed-over track, one part, came in meanwhile and is what
    // the next build reads.
    ShowParts(receivedTrack ? 0 : job.filePartCount);
    EnableInputs();
    if (!resultView_)
        resultView_ = new ResultView(exeFolder, *dialogs_, this);
    resultView_->showResult(std::move(result));
    ResultButton->setEnabled(true);
    if (wroteZones && resultView_->opensByItself() && !closing_)
        resultView_->open(this);
    emit buildFinished();
}

void TTrevantForm::ShowParts(std::int32_t parts)
{
    if (parts < 2) {
        PartBox->hide();
        PartBox->setRange(0, 0);
        return;
    }
    // Another count is another file, or the file changed: a part picked
    // for it may be another road now, so every part again.
    if (PartBox->maximum() != parts) {
        PartBox->setRange(0, parts);
        PartBox->setValue(0);
        PartBox->setPrefix(QString::fromUtf8(window_texts::PartPrefix));
        PartBox->setSuffix(QString::fromStdString(window_texts::partsSuffix(parts)));
        PartBox->setSpecialValueText(QString::fromStdString(window_texts::allParts(parts)));
    }
    PartBox->show();
}

void TTrevantForm::ResultButtonClick()
{
    if (resultView_ && !buildRunning())
        resultView_->open(this);
}

void TTrevantForm::WaitForWorker()
{
    // The job is asked to stop, and its status calls are served until it has
    // ended; only then may anything it uses go away.
    if (!currentWorker)
        return;
    currentWorker->Terminate();
    QEventLoop loop;
    connect(this, &TTrevantForm::buildFinished, &loop, &QEventLoop::quit);
    while (currentWorker)
        loop.exec();
}

// ---- parameter rules ----

void TTrevantForm::ShowDeviation()
{
    setLabel(Label8, DeviationText(TrackBar2->value(), TrackBar1->value()));
}

int TTrevantForm::evenPosition(const QSlider* bar, const ParameterRange& range, bool& movedDown)
{
    // Odd positions go to the next even one; one the user moved down to
    // goes down, or the arrow key could never leave an even position
    // downwards (32, 31, back to 32).
    const int value = bar->value();
    const bool down = std::exchange(movedDown, false);
    const int taken = range.taken(value);
    return taken != value && down && value - 1 >= range.lo ? value - 1 : taken;
}

void TTrevantForm::TrackBar1Change()
{
    // An odd position moves to an even one; that runs this handler again,
    // and this call then goes on with the even position.
    if (const int even = evenPosition(TrackBar1, ResolutionRange, movedDown_[0]); even != TrackBar1->value())
        TrackBar1->setValue(even);
    setLabel(Label7, ResolutionText(TrackBar1->value()));
    ShowDeviation();
}

void TTrevantForm::TrackBar2Change()
{
    if (const int even = evenPosition(TrackBar2, BandWidthRange, movedDown_[1]); even != TrackBar2->value())
        TrackBar2->setValue(even);
    ShowDeviation();
}

void TTrevantForm::ApplyBandWidthRule()
{
    TrackBar2->setValue(bandWidthForFilters(outerFilterStrength, innerFilterStrength));
}

void TTrevantForm::ApplyResolutionRule()
{
    // Coarser cells for larger tracks, judged by the last track built in
    // this run (all bounds 0 before the first build).
    for (const ResolutionHint& hint : ResolutionHints)
        if (hint.appliesTo(trackBounds))
            TrackBar1->setValue(hint.resolution);
}

void TTrevantForm::TrackBar3Change()
{
    outerFilterStrength = TrackBar3->value();
    innerFilterStrength = TrackBar4->value();
    ApplyBandWidthRule();
}

void TTrevantForm::TrackBar4Change()
{
    outerFilterStrength = TrackBar3->value();
    innerFilterStrength = TrackBar4->value();
    ApplyBandWidthRule();
}

void TTrevantForm::CheckBox1Click()
{
    CheckBox5->setEnabled(CheckBox1->isChecked());
}

void TTrevantForm::CheckBox2Click()
{
    const BuildParameters defaults;
    if (CheckBox2->isChecked())
        TrackBar2->setValue(defaults.bandWidth);
    // An odd position first, so that TrackBar1Change runs and refreshes the
    // readouts even when the position already is the default.
    TrackBar1->setValue(defaults.resolution + 1);
    TrackBar1->setValue(defaults.resolution);
    ApplyResolutionRule();
    ApplyBandWidthRule();
}

void TTrevantForm::CheckBox3Click()
{
    TrackBar3->setEnabled(CheckBox3->isChecked());
}

void TTrevantForm::CheckBox4Click()
{
    TrackBar4->setEnabled(CheckBox4->isChecked());
}

// ---- buttons ----

void TTrevantForm::Button1Click()
{
    // Nothing opened and nothing handed over: there is no track to build,
    // and no output is asked for.
    if (!receivedTrack && QFileInfo(OpenDialog1.fileName).fileName().isEmpty()) {
        showAlert(window_texts::NoTrack);
        return;
    }
    DisableInputs();
    if (!outputNameProposed) {
        // The save dialog's current folder, and the input's name (or the
        // device's number for a handed-over track) after "POLYGON_".
        const QString folder = folderOf(SaveDialog1.fileName);
        if (receivedTrack)
            SaveDialog1.fileName =
                folder + QStringLiteral("POLYGON_%1.plt").arg(static_cast<std::int32_t>(deviceNumber));
        else
            SaveDialog1.fileName = folder + polygonNameFor(OpenDialog1.fileName);
    }
    if (!dialogs_->execSave(this, SaveDialog1)) {
        EnableInputs();
    } else if (StartBuild(OpenDialog1.fileName, SaveDialog1.fileName)) {
        outputNameProposed = true;
        outputChosen = true;
    }
}

void TTrevantForm::Button2Click()
{
    const BuildParameters defaults;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    TrackBar2->setValue(defaults.bandWidth);
    TrackBar1->setValue(defaults.resolution);
    ApplyResolutionRule();
    ApplyBandWidthRule();
    TrackBar3->setValue(defaults.outerStrength);
    TrackBar4->setValue(defaults.innerStrength);
    if (!SaveSettings(*this, exeFolder))
        showAlert(window_texts::SettingsNotSaved);
    CheckBox1->setChecked(defaults.verbose);
    CheckBox2->setChecked(defaults.buildInner);
    CheckBox3->setChecked(defaults.filterOuter);
    CheckBox4->setChecked(defaults.filterInner);
    CheckBox5->setChecked(defaults.earthCurvature);
    CheckBox6->setChecked(defaults.buildOuter);
    CheckBox7->setChecked(defaults.closeTrack);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
}

void TTrevantForm::Button3Click()
{
    // Only asks: the job polls the flag and ends by itself, and its end runs
    // PotokTerminate.
    if (currentWorker)
        currentWorker->Terminate();
}

void TTrevantForm::Button4Click()
{
    if (Form2)
        Form2->exec();
}

void TTrevantForm::Button5Click()
{
    if (!dialogs_->execOpen(this, OpenDialog1))
        return;
    outputNameProposed = false;
    inputChosen = true;
    // A chosen file replaces a handed-over track; the device number stays.
    receivedTrack.reset();
    receivedCount = 0;
    // Its parts are known once a build has read it.
    ShowParts(0);
    showTakenInput(shortened(Label1, OpenDialog1.fileName));
}

void TTrevantForm::showTakenInput(const QString& text)
{
    setFontColour(Label1, Green);
    setLabel(Label1, text);
}

// ---- closing ----

void TTrevantForm::FormClose()
{
    // Closing while a build runs: stop it and wait first, so that the track
    // it reads and the window it reports to outlive it.
    closing_ = true;
    WaitForWorker();
    closing_ = false;
    if (resultView_)
        resultView_->close();
    receivedTrack.reset();
    receivedCount = 0;
    SaveSettings(*this, exeFolder);
}

void TTrevantForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// ---- status lines ----

QString TTrevantForm::shortened(const QLabel* label, const QString& text) const
{
    const QFontMetrics metrics(label->font());
    return QString::fromStdString(platform::minimizeName(
        text.toStdString(), 500, [&](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); }));
}

void TTrevantForm::setLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

void TTrevantForm::showStatus(StatusKind kind, const std::string& text)
{
    switch (kind) {
    case StatusKind::Input:
        return showInputLine(text);
    case StatusKind::Output:
        return showOutputLine(text);
    case StatusKind::Alert:
        return showAlert(text);
    case StatusKind::Outer:
        return showOuterStatus(text);
    case StatusKind::Inner:
    case StatusKind::Progress: // the hole search's progress, beside the bar
        return showInnerStatus(text);
    }
}

void TTrevantForm::showInputLine(const std::string& text)
{
    // A track without a point is what is wrong with the input: the build's
    // own words for it speak of a failed write.
    const bool failed = text == texts::InputNotOpened || text == texts::NoPoints;
    const std::string shown = text != texts::NoPoints ? text
                              : buildFromBlock_   ? window_texts::NoPointsReceived
                                                  : window_texts::NoPointsInFile;
    if (failed)
        noteProblem(shown);
    setFontColour(Label1, failed ? Red : Green);
    setLabel(Label1, shortened(Label1, QString::fromStdString(shown)));
}

void TTrevantForm::showOutputLine(const std::string& text)
{
    const bool failed = text.starts_with(texts::OutputNotCreatedBefore) || text == texts::EarlierFileKept ||
                        text == texts::FileNotWritten;
    if (failed)
        noteProblem(text);
    setFontColour(Label2, failed ? Red : Green);
    setLabel(Label2, shortened(Label2, QString::fromStdString(text)));
}

void TTrevantForm::showAlert(const std::string& said)
{
    // The GDAL module's loader reports in its own language.
    const std::string text = said.starts_with(format_texts::NoModule)
                                 ? format_texts::NoModule + std::string(window_texts::NoModuleMeaning)
                                 : said;
    if (!buildRunning()) {
        // Between builds a new line replaces the one shown.
        alerts_.clear();
        if (!isBlank(text))
            alerts_.push_back(text);
    } else if (isBlank(text)) {
        // The outer walk blanks Label9 as it starts. What Label9 showed until
        // then is about the input or the hand-over (the count line, no
        // hand-over in this window), and stays in view.
        if (!alerts_.empty()) {
            keptAlert_ = alerts_.back();
            return;
        }
    } else if (!texts::isWalkStep(text)) {
        // A verbose walk's trace lines are shown, but are no notes.
        noteProblem(text);
        if (std::find(alerts_.begin(), alerts_.end(), text) == alerts_.end())
            alerts_.push_back(text);
    }
    showAlerts(isBlank(text) ? std::string() : text);
}

void TTrevantForm::showAlerts(const std::string& text)
{
    setFontColour(Label9, Red);
    // Label9 has the room from its place to the window's right edge, with the
    // progress bar right below it: a longer text shows in its short form (cut
    // at its end if even that is too long), and the tooltip holds every
    // alert since the build started.
    const QString full = QString::fromStdString(text);
    const QFontMetrics metrics(Label9->font());
    const int room = width() - Label9->x() - 1;
    QString shown = full;
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(QString::fromStdString(ShortAlertText(text)), Qt::ElideRight, room);
    QStringList all;
    for (const std::string& alert : alerts_)
        all << QString::fromStdString(alert);
    if (all.isEmpty() && !full.trimmed().isEmpty())
        all << full;
    Label9->setToolTip(all.join(QLatin1Char('\n')));
    setLabel(Label9, shown);
}

void TTrevantForm::showOuterStatus(const std::string& text)
{
    outerText_ = text;
    setFontColour(Label10, zoneLineColour(text));
    if (zoneLineColour(text) != Green)
        noteProblem(text);
    setLabel(Label10, QString::fromStdString(text));
}

void TTrevantForm::showInnerStatus(const std::string& text)
{
    setFontColour(Label11, zoneLineColour(text));
    if (zoneLineColour(text) != Green)
        noteProblem(text);
    setLabel(Label11, QString::fromStdString(text));
}

void TTrevantForm::noteProblem(const std::string& text)
{
    if (buildRunning() && !isBlank(text) && (problems_.empty() || problems_.back() != text))
        problems_.push_back(text);
}

void TTrevantForm::showProgress(int position)
{
    ProgressBar1->setValue(position);
}

void TTrevantForm::resetBuildLines()
{
    // Labels 9 to 11 and the bar show this build alone; only the reason this
    // window takes no tracks stays, as it holds for every build.
    alerts_.clear();
    problems_.clear();
    keptAlert_.clear();
    outerText_.clear();
    if (!handOverAlert_.empty()) {
        alerts_.push_back(handOverAlert_);
        problems_.push_back(handOverAlert_);
    }
    showAlerts(handOverAlert_);
    setLabel(Label10, QString());
    setLabel(Label11, QString());
    ProgressBar1->setValue(0);
}

void TTrevantForm::finishBuildLines(const Potok& job)
{
    using Outcome = Potok::Outcome;
    const Outcome outcome = job.outcome();
    // A cancel in the hole search ends as a cut zone does.
    const bool cancelled = job.Terminated() && job.writeError == 0;
    const bool finished = (outcome == Outcome::Completed || job.incomplete()) && !cancelled;
    if (finished)
        ProgressBar1->setValue(ProgressBar1->maximum());

    // A cancel during the outer walk leaves its line "running", or "done"
    // after a step: it says that the walk was cancelled.
    if (cancelled && startedWith_.buildOuter &&
        (outerText_ == texts::OuterRunning || job.outerWalk.end == Potok::WalkEnd::Cancelled)) {
        TTrevantForm::showOuterStatus(window_texts::OuterCancelled);
        problems_.push_back(window_texts::OuterCancelled);
    }
    if (!finished && Label11->text() == QString::fromUtf8(texts::InnerSkipped))
        setFontColour(Label11, Amber);

    // Zones cut short, said as the command line says "incomplete", with what
    // helps.
    std::string cut;
    // The job has ended: these go to the build's lines directly.
    const auto addAlert = [&](const std::string& text) {
        problems_.push_back(text);
        alerts_.push_back(text);
        if (cut.empty())
            cut = text;
    };
    if (job.outerWalk.end == Potok::WalkEnd::StepLimit) {
        const double steps =
            outlineStepsAtUnitResolution(job.drawnTrack(), job.longitudeScale(), startedWith_.closeTrack);
        addAlert(window_texts::outerCut(resolutionToClose(startedWith_.resolution, steps).value_or(0)));
    }
    if (job.innerWalk.end == Potok::WalkEnd::StepLimit)
        addAlert(window_texts::innerCut(job.innerWalk.zone));
    if (!job.fatalError().empty()) {
        problems_.push_back(window_texts::BuildCrashed + job.fatalError());
        alerts_.push_back(problems_.back());
    }

    // Label9 ends with what matters most: a failure's own line, a cut zone,
    // then what was wrong with the input or the hand-over.
    std::string shown;
    if (!finished && !cancelled)
        shown = alerts_.empty() ? std::string() : alerts_.back();
    else if (!cut.empty())
        shown = cut;
    else if (!keptAlert_.empty())
        shown = keptAlert_;
    else if (!alerts_.empty())
        shown = alerts_.back();
    if (!shown.empty() || job.pointCount == 0)
        return showAlerts(shown);
    // Nothing was wrong: Label9 tells how large the track built was, in the
    // command line summary's words, as a fact rather than an alert.
    QString size = QString::fromStdString(job.trackSizeText());
    size[0] = size[0].toUpper();
    showAlerts(size.toStdString());
    setFontColour(Label9, palette().color(QPalette::WindowText));
}
