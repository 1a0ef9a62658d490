// The result view's picture: zoom and pan, the scene simplified to the
// pixel, and a big scene's pictures drawn by the worker while the view
// paints. No build and no command line here, so that the thread sanitizer
// sees the worker alone.
#include "app/ResultCanvas.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>

class CanvasTest : public QObject {
    Q_OBJECT
private slots:
    void zoomKeepsThePointUnderTheCursor();
    void bigTracksAreDrawnSimplifiedToThePixel();
    void bigScenesPaintWhileTheirPictureIsDrawn();
};

void CanvasTest::zoomKeepsThePointUnderTheCursor()
{
    ResultCanvas canvas;
    PreviewScene scene;
    scene.track = {{0, 0}, {1000, 0}, {1000, 500}};
    scene.outer = {{-50, -50}, {1050, -50}, {1050, 550}, {-50, 550}};
    canvas.resize(600, 400);
    canvas.setScene(scene);
    const PreviewLayout fitted = canvas.layout();
    QCOMPARE(fitted.width, 600);
    // Every corner of the zone in the widget.
    for (const PlanePoint& p : scene.outer) {
        const QPointF at = fitted.map(p);
        QVERIFY(at.x() >= 0 && at.x() <= 600 && at.y() >= 0 && at.y() <= 400);
    }
    const QPointF cursor(400, 150);
    const PlanePoint under{fitted.minX + (cursor.x() - fitted.left) / fitted.scale,
                           fitted.maxY - (cursor.y() - fitted.top) / fitted.scale};
    canvas.zoom(3, cursor);
    QCOMPARE(canvas.layout().scale, fitted.scale * 3);
    const QPointF after = canvas.layout().map(under);
    QVERIFY(std::abs(after.x() - cursor.x()) < 1e-6 && std::abs(after.y() - cursor.y()) < 1e-6);
    canvas.pan({10, -20});
    QCOMPARE(canvas.layout().map(under), cursor + QPointF(10, -20));
    canvas.fit();
    QCOMPARE(canvas.layout().scale, fitted.scale);
}

namespace {

// How far `p` lies from the segment a-b.
double distanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

bool inside(PlanePoint p, const PlaneBox& box)
{
    return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
}

// The drawn line against the whole one, inside the box: every point of the
// whole line lies within half a pixel of the drawn one, and every drawn
// segment within half a pixel of the stretch of the whole line it stands
// for (no shortcut across the box).
void checkSimplified(const std::vector<PlanePoint>& whole, const std::vector<PlanePoint>& drawn, double pixel,
                     const PlaneBox& box, const char* what)
{
    const double half = pixel / 2 * (1 + 1e-9);
    QVERIFY2(!drawn.empty() && drawn.front().x == whole.front().x && drawn.back().y == whole.back().y, what);
    // The drawn points are some of the whole line's, in its order.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < whole.size() && at.size() < drawn.size(); ++i)
        if (whole[i].x == drawn[at.size()].x && whole[i].y == drawn[at.size()].y)
            at.push_back(i);
    QVERIFY2(at.size() == drawn.size(), what);
    for (std::size_t k = 0; k + 1 < drawn.size(); ++k) {
        for (std::size_t i = at[k]; i <= at[k + 1]; ++i)
            if (inside(whole[i], box))
                QVERIFY2(distanceToSegment(whole[i], drawn[k], drawn[k + 1]) <= half, what);
        for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const PlanePoint p{drawn[k].x + t * (drawn[k + 1].x - drawn[k].x),
                               drawn[k].y + t * (drawn[k + 1].y - drawn[k].y)};
            if (!inside(p, box))
                continue;
            double nearest = HUGE_VAL;
            for (std::size_t i = at[k]; i < at[k + 1]; ++i)
                nearest = std::min(nearest, distanceToSegment(p, whole[i], whole[i + 1]));
            QVERIFY2(nearest <= half, what);
        }
    }
}

} // namespace

void CanvasTest::bigTracksAreDrawnSimplifiedToThePixel()
{
    // A wandering track that crosses itself, a ring around part of it, and
    // a track that leaves the box on one side and comes back on another
    // along its outside: the points there must not be cut short across it.
    PreviewScene scene;
    std::uint64_t state = 11;
    double x = 0, y = 0, heading = 0;
    for (int i = 0; i < 6000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        heading += (static_cast<double>(state >> 40) / static_cast<double>(1ULL << 24) - 0.5) * 0.8;
        x += std::cos(heading) * 3;
        y += std::sin(heading) * 3;
        scene.track.push_back({x, y});
    }
    for (int i = 0; i < 2000; ++i) {
        const double angle = i * 2 * M_PI / 2000, radius = 150 + 40 * std::sin(angle * 17);
        scene.outer.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    std::vector<PlanePoint> around{{0, 0}, {-100, 0}};
    for (int i = 0; i <= 200; ++i)
        around.push_back({-100.0 + i, -100 + (i % 2) * 0.01});
    around.insert(around.end(), {{100, 0}, {0, 1}});
    scene.inner = {around};
    const PlaneBox box{-60, -60, 60, 60};
    const struct {
        double pixel;
        const char* what;
    } scales[] = {{0.05, "fine"}, {1, "a unit"}, {8, "coarse"}};
    for (const auto& scale : scales) {
        const PreviewScene drawn = simplifiedScene(scene, scale.pixel, box);
        checkSimplified(scene.track, drawn.track, scale.pixel, box, scale.what);
        checkSimplified(scene.outer, drawn.outer, scale.pixel, box, scale.what);
        checkSimplified(scene.inner[0], drawn.inner[0], scale.pixel, box, scale.what);
        if (QTest::currentTestFailed())
            return;
    }
    // Far from the box, or at a coarse pixel, little is left to draw.
    const PreviewScene coarse = simplifiedScene(scene, 8, box);
    QVERIFY2(coarse.track.size() < scene.track.size() / 3, qPrintable(QString::number(coarse.track.size())));
    QVERIFY(simplifiedScene(scene, 0.05, {1e6, 1e6, 2e6, 2e6}).outer.size() < 10);
}

namespace {

// A scene too big to draw on the window's thread.
PreviewScene bigScene()
{
    PreviewScene scene;
    for (std::size_t i = 0; i <= ResultCanvas::DrawnAtOnce * 2; ++i)
        scene.track.push_back({static_cast<double>(i % 1000), static_cast<double>(i / 1000) + (i % 7) * 0.3});
    scene.outer = {{-10, -10}, {1010, -10}, {1010, 50}, {-10, 50}};
    return scene;
}

// Pixels of the plot that are not background.
int drawnPixels(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    for (int y = 100; y < rgb.height() - 60; ++y)
        for (int x = 0; x < rgb.width(); ++x)
            drawn += rgb.pixel(x, y) != qRgb(255, 255, 255);
    return drawn;
}

} // namespace

void CanvasTest::bigScenesPaintWhileTheirPictureIsDrawn()
{
    ResultCanvas canvas;
    canvas.resize(600, 400);
    canvas.setScene(bigScene());
    // The first paint asks for the picture and does not wait for it: the
    // title, the scale bar and a word that the picture is coming.
    QVERIFY(!canvas.pictureIsCurrent());
    const int waiting = drawnPixels(canvas.grab().toImage());
    QTRY_VERIFY(canvas.pictureIsCurrent());
    const int fitted = drawnPixels(canvas.grab().toImage());
    QVERIFY2(waiting < fitted / 10 && fitted > 10000, qPrintable(QStringLiteral("%1 %2").arg(waiting).arg(fitted)));
    // A pan within the picture keeps it.
    canvas.pan({30, -20});
    QVERIFY(canvas.pictureIsCurrent());
    canvas.fit();
    // A zoom shows the last picture scaled until the worker brings the new
    // one, which is then the same as one drawn at once.
    canvas.zoom(2, QPointF(300, 200));
    QVERIFY(!canvas.pictureIsCurrent());
    QVERIFY(drawnPixels(canvas.grab().toImage()) > fitted);
    QTRY_VERIFY(canvas.pictureIsCurrent());
    const CanvasPicture& shown = canvas.picture();
    QCOMPARE(shown.image, drawCanvasPicture(canvas.scene(), shown.frame).image);
    // A new scene drops the pictures of the last one, even one on its way.
    canvas.zoom(1.25, QPointF(100, 100));
    canvas.grab();
    canvas.setScene(bigScene());
    QVERIFY(canvas.picture().image.isNull());
    // Gone with a picture still being drawn: the worker stops first.
    canvas.grab();
}

QTEST_MAIN(CanvasTest)
#include "tst_canvas.moc"
