// The result view's picture with big tracks: one wheel notch for a track of
// 10^4 to 3 * 10^6 points.
//
// WindowThreadNotch is what the window's own thread spends on a notch: the
// zoom, the paint that shows the last picture scaled (or, for a small scene,
// draws the new one at once), and the paint of the new picture once it is
// there; the worker's time is not in its CPU column. SharpAfterNotch is the
// wall time from the notch until the picture of the new zoom is shown, and
// WorkerPicture the worker's own time for the picture of the fitted view.
// WholeNotch is the paint of the whole scene that every notch cost before
// (only up to 10^6 points: beyond, a notch took tens of seconds).
//
//   ./build/bench/kordava-canvas-bench
#include "app/ResultCanvas.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>

namespace {

// A day's drive as the view draws it: a wandering line over about a degree
// (plane units are micro-degrees), an outline around it and a few holes.
PreviewScene dayOfDriving(std::int64_t points)
{
    PreviewScene scene;
    scene.track.reserve(static_cast<std::size_t>(points));
    double x = 0, y = 0, heading = 0;
    std::uint64_t state = 7;
    const double step = 1.0e6 / std::sqrt(static_cast<double>(points)) / 4;
    for (std::int64_t i = 0; i < points; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        heading += (static_cast<double>(state >> 40) / static_cast<double>(1ULL << 24) - 0.5) * 0.6;
        x += std::cos(heading) * step;
        y += std::sin(heading) * step;
        scene.track.push_back({x, y});
    }
    // The outline: every tenth point, pushed out a little.
    for (std::size_t i = 0; i < scene.track.size(); i += 10)
        scene.outer.push_back({scene.track[i].x + 300, scene.track[i].y + 300});
    scene.inner.push_back({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    scene.title = "Bench";
    scene.permittedDeviation = 33;
    scene.metresPerUnit = 0.111;
    return scene;
}

// A canvas of the view's default size showing the scene fitted, its first
// picture drawn.
struct Canvas {
    explicit Canvas(std::int64_t points)
    {
        widget.resize(720, 560);
        widget.setScene(dayOfDriving(points));
        paint();
        waitForPicture();
    }
    void paint() { widget.render(&image); }
    void waitForPicture()
    {
        // Asleep until the worker's picture wakes the event loop: the
        // worker has the machine to itself.
        while (!widget.pictureIsCurrent())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ResultCanvas widget;
    QImage image{720, 560, QImage::Format_ARGB32_Premultiplied};
    bool in = true;
    // In and out by turns around the middle, as a user looks closer.
    void notch()
    {
        widget.zoom(in ? 1.25 : 0.8, QPointF(360, 280));
        in = !in;
    }
};

void WindowThreadNotch(benchmark::State& state)
{
    Canvas canvas(state.range(0));
    for (auto _ : state) {
        canvas.notch();
        canvas.paint();
        state.PauseTiming();
        canvas.waitForPicture();
        state.ResumeTiming();
        canvas.paint();
    }
    state.counters["points"] = static_cast<double>(state.range(0));
}

void SharpAfterNotch(benchmark::State& state)
{
    Canvas canvas(state.range(0));
    for (auto _ : state) {
        canvas.notch();
        canvas.paint();
        canvas.waitForPicture();
        canvas.paint();
    }
    state.counters["points"] = static_cast<double>(state.range(0));
}

// The worker's part: the scene simplified to the pixel and painted into the
// picture, here of the whole scene fitted to the view, where most is drawn.
void WorkerPicture(benchmark::State& state)
{
    Canvas canvas(state.range(0));
    for (auto _ : state) {
        const CanvasPicture picture = drawCanvasPicture(canvas.widget.scene(), canvas.widget.picture().frame);
        benchmark::DoNotOptimize(picture.image.constBits());
    }
    state.counters["points"] = static_cast<double>(state.range(0));
}

void WholeNotch(benchmark::State& state)
{
    Canvas canvas(state.range(0));
    QImage image(720, 560, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.notch();
        QPainter painter(&image);
        paintPreview(painter, canvas.widget.scene(), canvas.widget.layout());
    }
    state.counters["points"] = static_cast<double>(state.range(0));
}

} // namespace

// A fixed count of notches: the wait for the worker is not timed, and the
// benchmark would otherwise go on until the notches alone added up.
BENCHMARK(WindowThreadNotch)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SharpAfterNotch)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WorkerPicture)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeNotch)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
