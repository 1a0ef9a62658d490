// The main window, its start-up run modes, and the start and end of builds.
#include "app/Unit1.h"

#include "app/Func.h"
#include "builder/Potok.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>

#include <new>

namespace {

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

void setFontColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QSlider* makeTrackBar(QWidget* parent, int min, int max, int tick, int position)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(min, max);
    bar->setTickInterval(tick);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setSingleStep(1);
    bar->setPageStep(tick);
    bar->setValue(position);
    return bar;
}

} // namespace

TTrevantForm::TTrevantForm(const QStringList& params, DialogSeam* dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), mainThread_(this)
{
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<QtDialogSeam>();
        dialogs_ = ownDialogs_.get();
    }
    createControls();
    setWindowTitle(QStringLiteral("Кордава полигон V1.12f"));
    setFontColour(Label1, Green);
    setFontColour(Label2, Green);
    inputChosen = outputChosen = outputNameProposed = false;
    exeFolder = QString::fromStdString(platform::executableFolder());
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
    // closeEvent waits for a running job; a window destroyed without being
    // closed must not leave the job calling into it either.
    if (currentWorker) {
        currentWorker->Terminate();
        QEventLoop loop;
        connect(this, &TTrevantForm::buildFinished, &loop, &QEventLoop::quit);
        while (currentWorker)
            loop.exec();
    }
}

void TTrevantForm::createControls()
{
    setFixedSize(610, 327);
    auto label = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto button = [this](const QString& text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(x, y, w, h);
        return b;
    };
    auto checkBox = [this](const QString& text, int x, int y, int w, int h, bool checked) {
        auto* c = new QCheckBox(text, this);
        c->setGeometry(x, y, w, h);
        c->setChecked(checked);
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
    Label7 = label(QStringLiteral("Разрешение: 30"), 384, 32);
    StaticText2 = label(QStringLiteral("Грубо (мало точек)"), 496, 32);
    TrackBar1 = makeTrackBar(this, 10, 1000, 100, 30);
    TrackBar1->setGeometry(240, 48, 361, 33);
    Label8 = label(QStringLiteral("Отклонение не более: 33 м"), 360, 88);
    TrackBar2 = makeTrackBar(this, 4, 42, 2, 20);
    TrackBar2->setGeometry(240, 104, 361, 41);
    CheckBox3 = checkBox(QStringLiteral("Фильтр точек внешней зоны"), 240, 160, 169, 17, true);
    CheckBox4 = checkBox(QStringLiteral("Фильтр точек внутренней зоны"), 416, 160, 185, 17, true);
    TrackBar3 = makeTrackBar(this, 1, 10, 1, 2);
    TrackBar3->setGeometry(232, 184, 185, 33);
    TrackBar4 = makeTrackBar(this, 1, 10, 1, 2);
    TrackBar4->setGeometry(416, 184, 185, 33);
    CheckBox7 = checkBox(QStringLiteral("Замкнуть начало и конец трека"), 8, 232, 193, 17, false);
    CheckBox6 = checkBox(QStringLiteral("Строить внешний полигон"), 224, 232, 161, 17, true);
    CheckBox1 = checkBox(QStringLiteral("Вывод дополнительной информации"), 8, 256, 209, 17, false);
    CheckBox2 = checkBox(QStringLiteral("Строить внутренний полигон"), 224, 256, 185, 17, true);
    CheckBox5 = checkBox(QStringLiteral("Учесть  скругление земли"), 416, 256, 169, 17, true);
    CheckBox5->setEnabled(false);
    Label10 = label(QString(), 8, 280);
    Label11 = label(QString(), 224, 280);
    Label9 = label(QString(), 440, 280);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 296, 593, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    OpenDialog1.filter = QStringLiteral("Track file (*.PLT *.plt);;All file (*)");
    OpenDialog1.initialDir = QStringLiteral("C:\\Кордава полигон");
    SaveDialog1.filter = QStringLiteral("Polygon file (*.plt)");
    SaveDialog1.defaultSuffix = QStringLiteral("plt");
    SaveDialog1.confirmOverwrite = true;

    connect(Button1, &QPushButton::clicked, this, &TTrevantForm::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TTrevantForm::Button3Click);
}

void TTrevantForm::FormCreate()
{
    exeFolder = QString::fromStdString(platform::executableFolder());
    LoadSettings(*this, exeFolder);
}

void TTrevantForm::StartBuild(const QString& inputName, const QString& outputName)
{
    auto* job = new Potok(mainThread_, *this);
    currentWorker = job;
    job->setFreeOnTerminate(true);
    job->bandWidth = TrackBar2->value();
    job->resolution = TrackBar1->value();
    outerFilterStrength = TrackBar3->value();
    innerFilterStrength = TrackBar4->value();
    job->earthCurvature = CheckBox5->isChecked() ? 1 : 0;
    job->buildInner = CheckBox2->isChecked() ? 1 : 0;
    job->verbose = CheckBox1->isChecked() ? 1 : 0;
    job->filterOuter = CheckBox3->isChecked() ? 1 : 0;
    job->filterInner = CheckBox4->isChecked() ? 1 : 0;
    job->buildOuter = CheckBox6->isChecked() ? 1 : 0;
    job->closeTrack = CheckBox7->isChecked() ? 1 : 0;
    job->inputName = inputName.toStdString();
    job->outputName = outputName.toStdString();
    job->receivedTrack = receivedTrack;
    job->setOnTerminate([this](platform::Thread&) { PotokTerminate(); });
    job->Start();
}

void TTrevantForm::DisableInputs()
{
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button4),
                       static_cast<QWidget*>(Button5), static_cast<QWidget*>(TrackBar1),
                       static_cast<QWidget*>(TrackBar2), static_cast<QWidget*>(TrackBar3),
                       static_cast<QWidget*>(TrackBar4), static_cast<QWidget*>(CheckBox1),
                       static_cast<QWidget*>(CheckBox2), static_cast<QWidget*>(CheckBox3),
                       static_cast<QWidget*>(CheckBox4), static_cast<QWidget*>(CheckBox5),
                       static_cast<QWidget*>(CheckBox6), static_cast<QWidget*>(CheckBox7)})
        w->setEnabled(false);
    Button3->setEnabled(true);
}

void TTrevantForm::EnableInputs()
{
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button4),
                       static_cast<QWidget*>(Button5), static_cast<QWidget*>(TrackBar1),
                       static_cast<QWidget*>(TrackBar2), static_cast<QWidget*>(TrackBar3),
                       static_cast<QWidget*>(TrackBar4), static_cast<QWidget*>(CheckBox1),
                       static_cast<QWidget*>(CheckBox2), static_cast<QWidget*>(CheckBox3),
                       static_cast<QWidget*>(CheckBox4), static_cast<QWidget*>(CheckBox6),
                       static_cast<QWidget*>(CheckBox7)})
        w->setEnabled(true);
    Button3->setEnabled(false);
    if (CheckBox1->isChecked())
        CheckBox5->setEnabled(true);
}

void TTrevantForm::PotokTerminate()
{
    // Cancel goes first, so nothing can reach the job that is about to be freed.
    currentWorker = nullptr;
    EnableInputs();
    emit buildFinished();
}

void TTrevantForm::Button1Click()
{
    DisableInputs();
    if (dialogs_->execSave(this, SaveDialog1)) {
        outputNameProposed = true;
        outputChosen = true;
        StartBuild(OpenDialog1.fileName, SaveDialog1.fileName);
    } else {
        EnableInputs();
    }
}

void TTrevantForm::Button3Click()
{
    if (currentWorker)
        currentWorker->Terminate();
}

void TTrevantForm::closeEvent(QCloseEvent* event)
{
    // A running job is asked to stop, and its status calls are served until
    // it has ended; only then is anything it may use released.
    if (currentWorker) {
        currentWorker->Terminate();
        QEventLoop loop;
        connect(this, &TTrevantForm::buildFinished, &loop, &QEventLoop::quit);
        while (currentWorker)
            loop.exec();
    }
    SaveSettings(*this, exeFolder);
    event->accept();
}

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

void TTrevantForm::showInputLine(const std::string& text)
{
    setLabel(Label1, shortened(Label1, QString::fromStdString(text)));
}

void TTrevantForm::showOutputLine(const std::string& text)
{
    setLabel(Label2, shortened(Label2, QString::fromStdString(text)));
}

void TTrevantForm::showAlert(const std::string& text)
{
    setFontColour(Label9, Red);
    setLabel(Label9, QString::fromStdString(text));
}

void TTrevantForm::showOuterStatus(const std::string& text)
{
    setFontColour(Label10, Green);
    setLabel(Label10, QString::fromStdString(text));
}

void TTrevantForm::showInnerStatus(const std::string& text)
{
    setFontColour(Label11, Green);
    setLabel(Label11, QString::fromStdString(text));
}

void TTrevantForm::showProgress(int position)
{
    ProgressBar1->setValue(position);
}

// ---- track hand-over ----

void TTrevantForm::startHandOver()
{
    // The host finds us by the class name: a socket "TTrevantForm" in the
    // user's runtime folder (see platform/HandOver.h). A second window finds
    // it taken and runs without hand-over.
    handOver_ = std::make_unique<platform::HandOverServer>(
        mainThread_, [this](const platform::CopyData& message) { return ReceiveTrack(message); },
        [this](platform::HandOverRefusal reason, std::uint32_t, std::uint32_t cbData) { RefuseTrack(reason, cbData); });
    switch (handOver_->start()) {
    case platform::HandOverServer::StartResult::Listening:
        break;
    case platform::HandOverServer::StartResult::AlreadyRunning:
        showAlert("Приём треков выключен: уже открыто другое окно программы");
        break;
    case platform::HandOverServer::StartResult::Failed:
        showAlert("Приём треков выключен: не создан сокет TTrevantForm");
        break;
    }
}

std::uint32_t TTrevantForm::ReceiveTrack(const platform::CopyData& message)
{
    // The new block is made before the held one is let go, so that a refused
    // message leaves the held track, receivedCount, deviceNumber, the flags
    // and Label1 as they were. A running build keeps its own share of the
    // block it started with; replacing ours does not disturb it.
    if (message.cbData > platform::MaxHandOverBlock) {
        RefuseTrack(platform::HandOverRefusal::TooLarge, message.cbData);
        return 0;
    }
    // Whole records only: trailing bytes of a partial record are dropped.
    const std::uint32_t count = message.cbData / ReceivedBlock::RecordSize;
    std::shared_ptr<ReceivedBlock> block;
    try {
        block = std::make_shared<ReceivedBlock>();
        const auto* bytes = static_cast<const unsigned char*>(message.lpData);
        block->bytes.assign(bytes, bytes + std::size_t{count} * ReceivedBlock::RecordSize);
    } catch (const std::bad_alloc&) {
        RefuseTrack(platform::HandOverRefusal::NoMemory, message.cbData);
        return 0;
    }
    receivedTrack = std::move(block);
    receivedCount = static_cast<std::int32_t>(count);
    if (deviceNumber != message.dwData)
        outputNameProposed = false; // the next build proposes a name with the new number
    deviceNumber = message.dwData;
    setLabel(Label1, QString::fromStdString(
                         platform::handOverInputLine(receivedCount, static_cast<std::int32_t>(deviceNumber))));
    return 0;
}

void TTrevantForm::RefuseTrack(platform::HandOverRefusal reason, std::uint32_t cbData)
{
    showAlert(platform::handOverRefusalText(reason, cbData));
}
