#include "app/Unit2.h"

#include "app/AboutTexts.h"
#include "app/Unit1.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <iterator>

TForm2* Form2 = nullptr;

namespace {

// A track with the band drawn round it: the permitted zone's outline in
// green, a forbidden hole in red, as the program's own output looks.
void drawBandMark(QPainter& p, const QRectF& area)
{
    // The band is as wide as a fifth of the mark; the track keeps half of
    // that (and the outline) inside the area.
    const qreal band = 0.2 * area.height();
    const QRectF box = area.adjusted(band / 2 + 2, band / 2 + 2, -band / 2 - 2, -band / 2 - 2);
    QPainterPath track;
    const qreal w = box.width(), h = box.height();
    track.moveTo(box.left() + 0.10 * w, box.top() + 0.75 * h);
    track.cubicTo(box.left() + 0.20 * w, box.top() + 0.05 * h, box.left() + 0.55 * w, box.top() + 0.10 * h,
                  box.left() + 0.80 * w, box.top() + 0.30 * h);
    track.cubicTo(box.left() + 1.00 * w, box.top() + 0.50 * h, box.left() + 0.70 * w, box.top() + 0.95 * h,
                  box.left() + 0.45 * w, box.top() + 0.80 * h);
    track.lineTo(box.left() + 0.10 * w, box.top() + 0.75 * h);

    p.setPen(QPen(QColor(0, 128, 0), band + 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(track);
    p.setPen(QPen(QColor(210, 230, 210), band, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(track);
    p.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(track);
    // The hole the band encloses.
    p.setPen(QPen(QColor(255, 0, 0), 1.5));
    p.setBrush(QColor(255, 225, 225));
    p.drawEllipse(QRectF(box.left() + 0.38 * w, box.top() + 0.40 * h, 0.22 * w, 0.18 * h));
    p.setBrush(Qt::NoBrush);
}

} // namespace

QPixmap DrawProjectLogo()
{
    QPixmap pixmap(301, 72);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawBandMark(p, QRectF(4, 4, 76, 64));
    QFont title = WindowFont();
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, 90, 0));
    p.drawText(QRectF(90, 6, 207, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Кордава"));
    p.setPen(QColor(40, 40, 40));
    title.setPixelSize(20);
    title.setBold(false);
    p.setFont(title);
    p.drawText(QRectF(90, 38, 207, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("полигон"));
    return pixmap;
}

QPixmap DrawHostLogo()
{
    QPixmap pixmap(180, 72);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A dotted route ending at a map pin: the tracking program records where
    // its devices have been.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 140));
    const QPointF route[] = {{8, 60}, {18, 54}, {28, 56}, {38, 48}, {46, 40}, {52, 32}};
    for (const QPointF& dot : route)
        p.drawEllipse(dot, 2.2, 2.2);
    QPainterPath pin;
    pin.moveTo(58, 30);
    pin.cubicTo(48, 18, 50, 4, 58, 4);
    pin.cubicTo(66, 4, 68, 18, 58, 30);
    p.setBrush(QColor(200, 40, 40));
    p.drawPath(pin);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(58, 12), 3, 3);
    QFont name = WindowFont();
    name.setPixelSize(20);
    name.setBold(true);
    p.setFont(name);
    p.setPen(QColor(0, 70, 140));
    p.drawText(QRectF(72, 8, 106, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Кордава"));
    name.setPixelSize(11);
    name.setBold(false);
    p.setFont(name);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRectF(72, 38, 106, 28), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("мониторинг\nтранспорта"));
    return pixmap;
}

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    // System menu with a close box only; a dialog border, not resizable.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont());
    // 376 x 367 with the frame of a dialog border; the frame is the window
    // manager's, so the inside is what is set here.
    setFixedSize(370, 340);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto picture = [this](const QPixmap& pixmap, int x, int y, int w, int h) {
        auto* image = new QLabel(this);
        image->setGeometry(x, y, w, h);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setPixmap(pixmap);
        return image;
    };
    auto label = [this](int x, int y) {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->move(x, y);
        return l;
    };
    Image2 = picture(DrawProjectLogo(), 0, 0, 305, 73);
    Label1 = label(8, 80);
    Label2 = label(8, 160);
    Label3 = label(8, 184);
    Label4 = label(8, 208);
    Label5 = label(8, 232);
    Label6 = label(8, 256);
    Image1 = picture(DrawHostLogo(), 176, 256, 185, 73);

    QLabel* const labels[] = {Label1, Label2, Label3, Label4, Label5, Label6};
    static_assert(std::size(labels) == std::size(about_texts::Labels));
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        labels[i]->setText(QString::fromUtf8(about_texts::Labels[i]));
        labels[i]->adjustSize();
    }

    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}
