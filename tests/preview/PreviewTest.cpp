// The preview picture: what is drawn where, its size and orientation, and the
// command line drawing it with no display.
#include "preview/Preview.h"
#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>

#include <QColor>

#include <sstream>

using namespace testing_support;

namespace {

std::vector<PlanePoint> square(double lo, double hi, bool clockwise)
{
    std::vector<PlanePoint> s = {{lo, hi}, {hi, hi}, {hi, lo}, {lo, lo}};
    if (!clockwise)
        std::reverse(s.begin() + 1, s.end());
    return s;
}

// The darkest pixel around a point: a thin antialiased line may fall
// between pixel centres.
int darkest(const QImage& image, QPointF at)
{
    int gray = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            gray = std::min(gray, qGray(image.pixel(at.toPoint() + QPoint(dx, dy))));
    return gray;
}

int darkPixels(const QImage& image, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

} // namespace

// A square band: outer zone around a square track, a hole inside it.
TEST(Preview, ZonesTrackTitleAndScaleBarAreDrawn)
{
    PreviewScene scene;
    scene.outer = square(0, 1000, true);
    scene.inner = {square(200, 800, false)};
    scene.track = square(100, 900, true);
    scene.closed = true;
    scene.title = "Кольцо";
    scene.permittedDeviation = 33.378f;
    scene.metresPerUnit = 0.11;

    const QImage image = renderPreview(scene);
    const PreviewLayout layout = layoutPreview(scene);
    ASSERT_EQ(image.width(), layout.width);
    ASSERT_EQ(image.height(), layout.height);
    EXPECT_EQ(std::max(image.width(), image.height()), PreviewLayout::MaxSide);

    const auto at = [&](double x, double y) { return QColor(image.pixel(layout.map({x, y}).toPoint())); };
    const QColor hole = at(500, 500), permitted = at(50, 500), outside = at(-10, 500);
    EXPECT_GT(hole.red(), hole.green() + 60) << "forbidden zone: translucent red";
    EXPECT_GT(permitted.green(), permitted.red() + 30) << "permitted zone: translucent green";
    EXPECT_LT(permitted.green(), 255);
    EXPECT_LT(darkest(image, layout.map({100, 500})), 80) << "the track: a dark line";
    EXPECT_EQ(outside, QColor(Qt::white));
    // The closing side of the track is drawn too.
    EXPECT_LT(darkest(image, layout.map({500, 900})), 80);

    // Text in the title band and a scale bar under the plot.
    const int plotTop = static_cast<int>(layout.top), plotBottom = static_cast<int>(layout.map({0, 0}).y());
    EXPECT_GT(darkPixels(image, 0, plotTop - 4), 200);
    EXPECT_GT(darkPixels(image, plotBottom + 4, image.height()), 200);
}

// A title too long for its picture keeps the permitted deviation whole and
// shortens the name; with no room for any of the name, the readout alone,
// in smaller letters where it must.
TEST(Preview, TitleTooLongShortensTheName)
{
    PreviewScene scene;
    scene.title = "Маршрут дежурной машины по северной промзоне";
    scene.permittedDeviation = 33;
    const QString readout = QStringLiteral("Отклонение не более: 33 м");
    const QString whole = QString::fromStdString(scene.title) + QStringLiteral("   ") + readout;
    const struct {
        int width;
        const char* starts;
        int largestSize;
    } cases[] = {{1600, "Маршрут дежурной машины по северной промзоне   ", 20},
                 {640, "Маршрут", 20},
                 {340, "Отклонение", 18}};
    for (const auto& c : cases) {
        const PreviewTitle title = previewTitle(scene, c.width);
        EXPECT_TRUE(title.text.startsWith(QString::fromUtf8(c.starts)) && title.text.endsWith(readout))
            << c.width << ": " << title.text.toStdString();
        EXPECT_LE(title.pixelSize, c.largestSize) << c.width;
        EXPECT_GE(title.pixelSize, 12) << c.width;
    }
    EXPECT_EQ(previewTitle(scene, 1600).text, whole);
    EXPECT_EQ(previewTitle(scene, 1600).pixelSize, 20);
    EXPECT_TRUE(previewTitle(scene, 640).text.contains(QStringLiteral("…   ")));
}

TEST(Preview, NorthUpSameScaleBothWaysLongerSideAtMost1600)
{
    const struct {
        const char* name;
        std::vector<PlanePoint> track;
        bool tall;
    } cases[] = {
        {"north-south road", {{0, 0}, {100, 20000}}, true},
        {"east-west road", {{0, 0}, {30000, 500}}, false},
        {"one point", {{7, 7}}, true},
    };
    for (const auto& c : cases) {
        PreviewScene scene;
        scene.track = c.track;
        const PreviewLayout layout = layoutPreview(scene);
        EXPECT_LE(std::max(layout.width, layout.height), PreviewLayout::MaxSide) << c.name;
        EXPECT_EQ(c.tall ? layout.height : layout.width, PreviewLayout::MaxSide) << c.name;
        EXPECT_GE(layout.width, 640) << c.name << ": room for the title";
        const QPointF origin = layout.map({0, 0}), north = layout.map({0, 100}), east = layout.map({100, 0});
        EXPECT_LT(north.y(), origin.y()) << c.name;
        EXPECT_GT(east.x(), origin.x()) << c.name;
        EXPECT_NEAR(origin.y() - north.y(), east.x() - origin.x(), 1e-9) << c.name;
        for (const PlanePoint& p : c.track) {
            const QPointF q = layout.map(p);
            EXPECT_TRUE(q.x() > 0 && q.x() < layout.width && q.y() > 0 && q.y() < layout.height) << c.name;
        }
    }
}

// No display, a platform setting that would want one, and only our own lines
// on standard error.
TEST(Preview, CommandLineDrawsTheSampleWithoutDisplay)
{
    TempDir dir;
    const std::string png = dir.path("sample.png");
    const cli_process::Result r =
        cli_process::run(dir, {"--preview", png, cli_process::sample(), dir.path("o.plt")},
                         "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "preview: " + png + "\n")) << r.err;
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(": ");
        const std::string kind = colon == std::string::npos ? line : line.substr(0, colon);
        EXPECT_TRUE(kind == "input" || kind == "output" || kind == "alert" || kind == "outer" || kind == "inner" ||
                    kind == "preview" || kind == "summary")
            << line;
    }
    // Numbers printed after the picture keep their decimal point.
    EXPECT_TRUE(cli_process::contains(r.err, "; corridor ")) << r.err;

    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    EXPECT_EQ(std::max(image.width(), image.height()), PreviewLayout::MaxSide);
}
