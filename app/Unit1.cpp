// The main window as Qt shows it, its start-up run modes, and the start and
// end of builds; the rules are the model's.
#include "app/Unit1.h"

#include "app/AlertTexts.h"
#include "app/Func.h"
#include "app/ResultView.h"
#include "app/Unit2.h"
#include "app/WindowJob.h"
#include "app/WindowTexts.h"
#include "builder/BuildParameters.h"
#include "builder/Potok.h"
#include "platform/Paths.h"
#include "results/AfterBuild.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <initializer_list>
#include <utility>


namespace {

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
// Neither done nor failed: cancelled, cut short, or a warning about the
// receiving program.
const QColor Amber(176, 96, 0);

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

TTrevantForm::TTrevantForm(const QStringList& params, DialogSeam* dialogs, QWidget* parent)
    : QWidget(parent), outputNameProposed(model_.outputNameProposed), inputChosen(model_.inputChosen),
      outputChosen(model_.outputChosen), receivedCount(model_.receivedCount), deviceNumber(model_.deviceNumber),
      trackBounds(model_.trackBounds), outerFilterStrength(model_.outerFilterStrength),
      innerFilterStrength(model_.innerFilterStrength),
      dialogs_(dialogs), mainThread_(this)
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
    // The controls start as the model holds them: the designer's values.
    const WindowModel& m = model_;
    // A check box is at least as wide as its caption needs.
    auto checkBox = [this](const QString& text, int x, int y, int w, int h, bool checked) {
        auto* c = new QCheckBox(text, this);
        c->setChecked(checked);
        c->setGeometry(x, y, std::max(w, c->sizeHint().width()), h);
        return c;
    };

    StaticText3 = label(QStringLiteral("Входной файл:"), 8, 0);
    Label1 = label(QString::fromStdString(m.line(Control::Label1).text), 96, 0);
    StaticText4 = label(QStringLiteral("Выходной файл:"), 8, 16);
    Label2 = label(QString::fromStdString(m.line(Control::Label2).text), 96, 16);
    Button5 = button(QStringLiteral("Открыть файл"), 8, 40, 217, 33);
    Button1 = button(QStringLiteral("ПОСТРОИТЬ ПОЛИГОН"), 8, 88, 217, 33);
    Button2 = button(QStringLiteral("Настройки по умолчанию"), 8, 136, 217, 33);
    Button3 = button(QStringLiteral("Отмена"), 8, 184, 97, 33);
    Button3->setEnabled(m.enabled(Control::Button3));
    Button4 = button(QStringLiteral("О программе"), 128, 184, 99, 33);
    StaticText1 = label(QStringLiteral("Точно (много точек)"), 248, 32);
    Label7 = label(QString::fromStdString(model_.resolutionText()), 384, 32);
    StaticText2 = label(QStringLiteral("Грубо (мало точек)"), 496, 32);
    TrackBar1 = makeTrackBar(this, ResolutionRange, 100, m.position(Control::TrackBar1));
    TrackBar1->setGeometry(240, 48, 361, 33);
    Label8 = label(QString::fromStdString(model_.deviationText()), 360, 88);
    TrackBar2 = makeTrackBar(this, BandWidthRange, 2, m.position(Control::TrackBar2));
    TrackBar2->setGeometry(240, 104, 361, 41);
    CheckBox3 = checkBox(QStringLiteral("Фильтр точек внешней зоны"), 240, 160, 169, 17, m.checked(Control::CheckBox3));
    CheckBox4 = checkBox(QStringLiteral("Фильтр точек внутренней зоны"), 416, 160, 185, 17, m.checked(Control::CheckBox4));
    TrackBar3 = makeTrackBar(this, FilterStrengthRange, 1, m.position(Control::TrackBar3));
    TrackBar3->setGeometry(232, 184, 184, 33); // one pixel narrower: it overlapped TrackBar4
    TrackBar4 = makeTrackBar(this, FilterStrengthRange, 1, m.position(Control::TrackBar4));
    TrackBar4->setGeometry(416, 184, 185, 33);
    // CheckBox6 and CheckBox2 stand 8 pixels right of the designer's place, in
    // line with TrackBar3, so that CheckBox1's caption fits in front of them;
    // CheckBox2 is one pixel narrower to end where CheckBox5 begins.
    CheckBox7 = checkBox(QStringLiteral("Замкнуть начало и конец трека"), 8, 232, 193, 17, m.checked(Control::CheckBox7));
    CheckBox6 = checkBox(QStringLiteral("Строить внешний полигон"), 232, 232, 161, 17, m.checked(Control::CheckBox6));
    CheckBox1 = checkBox(QStringLiteral("Вывод дополнительной информации"), 8, 256, 209, 17, m.checked(Control::CheckBox1));
    CheckBox2 = checkBox(QStringLiteral("Строить внутренний полигон"), 232, 256, 184, 17, m.checked(Control::CheckBox2));
    CheckBox5 = checkBox(QStringLiteral("Учесть  скругление земли"), 416, 256, 169, 17, m.checked(Control::CheckBox5));
    CheckBox5->setEnabled(m.enabled(Control::CheckBox5));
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
    ResultButton->setEnabled(m.enabled(Control::ResultButton));
    // Under TrackBar4 and beside CheckBox6, where it moves nothing; the
    // window learns a file's parts from the build that read it, so the
    // picker is hidden until then. A spin box, as a file may have thousands
    // of parts.
    PartBox = new QSpinBox(this);
    PartBox->setGeometry(416, 229, 185, 22);
    PartBox->setToolTip(QString::fromUtf8(window_texts::PartsTip));
    showPartBox();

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
    for (QSlider* slider : {TrackBar1, TrackBar2}) {
        const Control bar = slider == TrackBar1 ? Control::TrackBar1 : Control::TrackBar2;
        connect(slider, &QAbstractSlider::actionTriggered, this,
                [this, slider, bar](int) { model_.moveStarted(bar, slider->sliderPosition() < slider->value()); });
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
    // CheckBox5 to 7 have no handler; the model keeps their states for the
    // next build.
    for (QCheckBox* box : {CheckBox5, CheckBox6, CheckBox7}) {
        const Control c = box == CheckBox5 ? Control::CheckBox5 : box == CheckBox6 ? Control::CheckBox6 : Control::CheckBox7;
        connect(box, &QCheckBox::toggled, this, [this, c](bool on) { showChanges(model_.checkBoxToggled(c, on)); });
    }
    connect(PartBox, &QSpinBox::valueChanged, this, [this](int part) { showChanges(model_.partPicked(part)); });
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
    if (outputIsTrack(inputName.toStdString(), outputName.toStdString(), receivedTrack != nullptr)) {
        showAlert(window_texts::OutputIsTrack);
        EnableInputs();
        return false;
    }
    startedWith_ = parameters();
    Potok* job = makeWindowJob(mainThread_, *this, startedWith_, inputName.toStdString(), outputName.toStdString(),
                               receivedTrack, [this](Potok& ended) { PotokTerminate(ended); });
    currentWorker = job;
    showChanges(model_.buildStarted(startedWith_, receivedTrack != nullptr));
    if (resultView_)
        resultView_->buildStarted();
    job->Start();
    return true;
}

BuildParameters TTrevantForm::parameters() const
{
    return model_.parameters();
}

void TTrevantForm::DisableInputs()
{
    showChanges(model_.DisableInputs());
}

void TTrevantForm::EnableInputs()
{
    showChanges(model_.EnableInputs());
}

void TTrevantForm::PotokTerminate(Potok& job)
{
    // Cancel goes first, so nothing can reach the job that is about to be freed.
    currentWorker = nullptr;
    // What the result view needs is taken now: the job frees its points
    // when this returns.
    const BuildEnding ending = buildEnding(job, startedWith_);
    showChanges(model_.buildEnded(ending, receivedTrack != nullptr));
    std::unique_ptr<CapturedBuild> result =
        CapturedBuild::capture(job, startedWith_, job.receivedTrack != nullptr, static_cast<std::int32_t>(deviceNumber),
                               model_.problems());
    const bool wroteZones = result->finished().pointLines > 0;
    if (!resultView_) {
        resultView_ = new ResultView(exeFolder, *dialogs_, this);
        // The tune's band width goes to the slider as if the user moved it,
        // the readout and the coupled rules following; not during a build.
        connect(resultView_, &ResultView::bandWidthTuned, this, [this](int width) {
            if (!buildRunning())
                TrackBar2->setValue(width);
        });
    }
    resultView_->showResult(std::move(result));
    if (wroteZones && resultView_->opensByItself() && !closing_)
        resultView_->open(this);
    emit buildFinished();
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

// ---- the controls' handlers: the model's rules ----

void TTrevantForm::TrackBar1Change()
{
    showChanges(model_.trackBarChanged(Control::TrackBar1, TrackBar1->value()));
}

void TTrevantForm::TrackBar2Change()
{
    showChanges(model_.trackBarChanged(Control::TrackBar2, TrackBar2->value()));
}

void TTrevantForm::TrackBar3Change()
{
    showChanges(model_.trackBarChanged(Control::TrackBar3, TrackBar3->value()));
}

void TTrevantForm::TrackBar4Change()
{
    showChanges(model_.trackBarChanged(Control::TrackBar4, TrackBar4->value()));
}

void TTrevantForm::CheckBox1Click()
{
    showChanges(model_.checkBoxToggled(Control::CheckBox1, CheckBox1->isChecked()));
}

void TTrevantForm::CheckBox2Click()
{
    showChanges(model_.checkBoxToggled(Control::CheckBox2, CheckBox2->isChecked()));
}

void TTrevantForm::CheckBox3Click()
{
    showChanges(model_.checkBoxToggled(Control::CheckBox3, CheckBox3->isChecked()));
}

void TTrevantForm::CheckBox4Click()
{
    showChanges(model_.checkBoxToggled(Control::CheckBox4, CheckBox4->isChecked()));
}

// ---- buttons ----

void TTrevantForm::Button1Click()
{
    // Nothing opened and nothing handed over: there is no track to build,
    // and no output is asked for.
    if (noTrackToBuild(OpenDialog1.fileName.toStdString(), receivedTrack != nullptr)) {
        showAlert(window_texts::NoTrack);
        return;
    }
    DisableInputs();
    if (const std::optional<std::string> proposed = model_.proposedOutputName(
            SaveDialog1.fileName.toStdString(), OpenDialog1.fileName.toStdString(), receivedTrack != nullptr))
        SaveDialog1.fileName = QString::fromStdString(*proposed);
    if (!dialogs_->execSave(this, SaveDialog1)) {
        EnableInputs();
    } else if (StartBuild(OpenDialog1.fileName, SaveDialog1.fileName)) {
        outputNameProposed = true;
        outputChosen = true;
    }
}

void TTrevantForm::Button2Click()
{
    showChanges(model_.Button2Click([this] {
        if (!SaveSettings(*this, exeFolder))
            showAlert(window_texts::SettingsNotSaved);
    }));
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
    // A chosen file replaces a handed-over track.
    receivedTrack.reset();
    showChanges(model_.inputOpened(OpenDialog1.fileName.toStdString()));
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
    showChanges(model_.showInputLine(text));
}

void TTrevantForm::showOutputLine(const std::string& text)
{
    showChanges(model_.showOutputLine(text));
}

void TTrevantForm::showAlert(const std::string& text)
{
    showChanges(model_.showAlert(text));
}

void TTrevantForm::showOuterStatus(const std::string& text)
{
    showChanges(model_.showOuterStatus(text));
}

void TTrevantForm::showInnerStatus(const std::string& text)
{
    showChanges(model_.showInnerStatus(text));
}

void TTrevantForm::showProgress(int position)
{
    showChanges(model_.showProgress(position));
}

// ---- the model shown ----

QWidget* TTrevantForm::widget(Control control) const
{
    QWidget* const widgets[] = {Button1,   Button2,   Button3,   Button4,   Button5,   TrackBar1, TrackBar2,
                                TrackBar3, TrackBar4, CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5,
                                CheckBox6, CheckBox7, PartBox,   ResultButton, Label1, Label2,  Label7,
                                Label8,    Label9,    Label10,   Label11,   ProgressBar1};
    static_assert(std::size(widgets) == ControlCount);
    return widgets[static_cast<int>(control)];
}

void TTrevantForm::showChanges(const Changes& changes)
{
    if (!changes.any())
        return;
    for (int i = 0; i < ControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (!changes.has(c))
            continue;
        QWidget* w = widget(c);
        const QSignalBlocker blocker(w);
        if (auto* bar = qobject_cast<QSlider*>(w))
            bar->setValue(model_.position(c));
        else if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(model_.checked(c));
        switch (c) {
        case Control::Label7:
            setLabel(Label7, QString::fromStdString(model_.resolutionText()));
            break;
        case Control::Label8:
            setLabel(Label8, QString::fromStdString(model_.deviationText()));
            break;
        case Control::Label1:
        case Control::Label2:
        case Control::Label10:
        case Control::Label11:
            showLine(c);
            break;
        case Control::Label9:
            showAlertLine();
            break;
        case Control::ProgressBar1:
            ProgressBar1->setValue(model_.progress());
            break;
        case Control::PartBox:
            showPartBox();
            break;
        default:
            break;
        }
        if (!qobject_cast<QLabel*>(w) && w != ProgressBar1)
            w->setEnabled(model_.enabled(c));
    }
}

void TTrevantForm::setLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QString TTrevantForm::shortened(const QLabel* label, const QString& text) const
{
    const QFontMetrics metrics(label->font());
    return QString::fromStdString(platform::minimizeName(
        text.toStdString(), 500, [&](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); }));
}

QColor TTrevantForm::colourOf(LineKind kind) const
{
    switch (kind) {
    case LineKind::Done:
        return Green;
    case LineKind::Failed:
        return Red;
    case LineKind::Warning:
        return Amber;
    case LineKind::Plain:
        break;
    }
    return palette().color(QPalette::WindowText);
}

void TTrevantForm::showLine(Control c)
{
    auto* label = static_cast<QLabel*>(widget(c));
    const StatusLine& line = model_.line(c);
    setFontColour(label, colourOf(line.kind));
    const QString text = QString::fromStdString(line.text);
    setLabel(label, line.shortened ? shortened(label, text) : text);
}

void TTrevantForm::showAlertLine()
{
    const StatusLine& line = model_.line(Control::Label9);
    setFontColour(Label9, colourOf(line.kind));
    // Label9 has the room from its place to the window's right edge, with the
    // progress bar right below it: a longer text shows in its short form (cut
    // at its end if even that is too long), and the tooltip holds every
    // alert since the build started.
    const QString full = QString::fromStdString(line.text);
    const QFontMetrics metrics(Label9->font());
    const int room = width() - Label9->x() - 1;
    QString shown = full;
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(QString::fromStdString(ShortAlertText(line.text)), Qt::ElideRight, room);
    QStringList all;
    for (const std::string& alert : model_.alerts())
        all << QString::fromStdString(alert);
    Label9->setToolTip(all.join(QLatin1Char('\n')));
    setLabel(Label9, shown);
}

void TTrevantForm::showPartBox()
{
    const QSignalBlocker blocker(PartBox);
    if (!model_.partsShown()) {
        PartBox->hide();
        PartBox->setRange(0, 0);
        return;
    }
    const int parts = model_.partCount();
    if (PartBox->maximum() != parts) {
        PartBox->setRange(0, parts);
        PartBox->setPrefix(QString::fromUtf8(window_texts::PartPrefix));
        PartBox->setSuffix(QString::fromStdString(window_texts::partsSuffix(parts)));
        PartBox->setSpecialValueText(QString::fromStdString(window_texts::allParts(parts)));
    }
    PartBox->setValue(model_.part());
    PartBox->show();
}
