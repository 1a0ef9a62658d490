// The result view's picture with big tracks: the time of one wheel notch
// (the zoom, the picture thinned for the new scale, and its paint) for a
// track of 10^4 to 3 * 10^6 points, beside the paint of the whole scene that
// every notch cost before the thinning (only up to 10^6 points: beyond, a
// notch took tens of seconds).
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

void notch(benchmark::State& state, bool thin)
{
    ResultCanvas canvas;
    canvas.resize(720, 560);
    canvas.setScene(dayOfDriving(state.range(0)));
    QImage image(720, 560, QImage::Format_ARGB32_Premultiplied);
    bool in = true;
    for (auto _ : state) {
        // In and out by turns around the middle, as a user looks closer.
        canvas.zoom(in ? 1.25 : 0.8, QPointF(360, 280));
        in = !in;
        QPainter painter(&image);
        paintPreview(painter, thin ? canvas.shownScene() : canvas.scene(), canvas.layout());
    }
    state.counters["points"] = static_cast<double>(state.range(0));
    if (thin)
        state.counters["drawn"] = static_cast<double>(canvas.shownScene().track.size());
}

void ThinnedNotch(benchmark::State& state) { notch(state, true); }
void WholeNotch(benchmark::State& state) { notch(state, false); }

} // namespace

BENCHMARK(ThinnedNotch)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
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
