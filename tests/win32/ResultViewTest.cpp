// The Windows result view, read from outside through the Windows API as a
// user's tools would: opened on the sample's build beside a main window,
// its figures and buttons, its files written as the command line writes
// them, and what it says when a file cannot be written.
#include "app/win32/ResultPicture.h"
#include "app/win32/ResultView.h"
#include "builder/BuildParameters.h"
#include "platform/EventQueue.h"
#include "platform/WindowsText.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/windows/FileBytes.h"

#include <gtest/gtest.h>

#include <map>

using testing_support::fileBytes;
using testing_support::TempDir;

namespace {

// The sample built by the job as the window runs it, and captured as the
// window captures it when the job ends.
std::unique_ptr<CapturedBuild> buildSample(const std::string& output)
{
    platform::EventQueue queue;
    testing_support::RecordingStatus status;
    Potok job(queue, status);
    const BuildParameters parameters;
    applyParameters(job, parameters);
    job.inputName = cli_process::sample();
    job.outputName = output;
    job.setOnTerminate([&queue](platform::Thread&) { queue.stop(); });
    job.Start();
    queue.run();
    return CapturedBuild::capture(job, parameters, false, 0, {});
}

HWND makeMainWindow()
{
    static const bool registered = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"ResultViewTestMain";
        return RegisterClassW(&c) != 0;
    }();
    EXPECT_TRUE(registered);
    // At the screen's top left corner, with room beside it on a screen of
    // 1024 x 768 (the test's screen may be no larger).
    HWND main = CreateWindowExW(0, L"ResultViewTestMain", L"main", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 420,
                                300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(main, SW_SHOWNOACTIVATE);
    return main;
}

std::string textOf(HWND control)
{
    wchar_t text[4096] = {};
    GetWindowTextW(control, text, 4096);
    return platform::windows::narrow(text);
}

struct Control {
    std::string className, text;
    bool enabled = false, visible = false;
};

// Every child of the view by its id, as EnumChildWindows finds them.
std::map<int, Control> controlsOf(HWND view)
{
    std::map<int, Control> controls;
    EnumChildWindows(
        view,
        [](HWND child, LPARAM into) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            reinterpret_cast<std::map<int, Control>*>(into)->emplace(
                GetDlgCtrlID(child), Control{platform::windows::narrow(name), textOf(child), IsWindowEnabled(child) != 0,
                                             IsWindowVisible(child) != 0});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ResultViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = makeMainWindow();
        // The command line's files of the same build, for the bytes.
        const cli_process::Result cli = cli_process::run(dir, {cli_process::sample(), dir.path("cli.plt"), "--export",
                                                               dir.path("cli.geojson"), "--export", dir.path("cli.kml"),
                                                               "--export", dir.path("cli.wkt")});
        ASSERT_EQ(cli.status, 0) << cli.err;
        // The view's build writes the same output file, so that the exports
        // name the same file.
        view = openResultView(main, buildSample(dir.path("cli.plt")));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(main); // takes the view, which it owns, with it
    }

    TempDir dir;
    HWND main = nullptr;
    HWND view = nullptr;
};

TEST_F(ResultViewTest, OpensBesideTheMainWindowWithTheFiguresAndButtons)
{
    RECT mainFrame{}, frame{}, intersection{};
    GetWindowRect(main, &mainFrame);
    GetWindowRect(view, &frame);
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_FALSE(IntersectRect(&intersection, &mainFrame, &frame))
        << frame.left << "," << frame.top << " " << frame.right << "," << frame.bottom;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_TRUE(frame.left >= monitor.rcWork.left && frame.top >= monitor.rcWork.top &&
                frame.right <= monitor.rcWork.right && frame.bottom <= monitor.rcWork.bottom);
    EXPECT_EQ(GetWindow(view, GW_OWNER), main);
    EXPECT_EQ(textOf(view), "Результат построения");

    std::map<int, Control> controls = controlsOf(view);
    const std::string figures = controls[ResultFiguresId].text;
    EXPECT_TRUE(contains(figures, "Трек: точек ")) << figures;
    EXPECT_TRUE(contains(figures, "Внешняя зона: 149 точек контура; внутренних зон: 12; всего точек контуров: "))
        << figures;
    EXPECT_TRUE(contains(figures, "Коридор: от ")) << figures;
    EXPECT_TRUE(contains(figures, "отклонение не более 33 м\r\n")) << figures;
    EXPECT_TRUE(contains(figures, "Разрешение: 30 мкгр. на ячейку (около 3.3 м); ширина полосы: 20 ячеек (около 67 м)"))
        << figures;
    EXPECT_TRUE(contains(figures, "Выходной файл: " + dir.path("cli.plt"))) << figures;
    // A completed build: nothing to warn of.
    EXPECT_FALSE(controls[ResultStatusId].visible) << controls[ResultStatusId].text;
    EXPECT_EQ(controls[ResultCanvasId].className, "KordavaResultCanvas");

    const std::map<int, std::string> buttons = {{ResultFitId, "Показать всё"},    {ResultFolderId, "Открыть папку"},
                                                {ResultGeoJsonId, "GeoJSON…"},    {ResultKmlId, "KML…"},
                                                {ResultWktId, "WKT…"},            {ResultPngId, "Рисунок PNG…"}};
    for (const auto& [id, caption] : buttons) {
        EXPECT_EQ(controls[id].className, "Button");
        EXPECT_EQ(controls[id].text, caption);
        EXPECT_TRUE(controls[id].enabled && controls[id].visible) << caption;
    }

    // A new build: the old result is gone until it ends.
    resultViewBuildStarted();
    controls = controlsOf(view);
    EXPECT_EQ(controls[ResultStatusId].text, "Идёт построение…");
    EXPECT_TRUE(controls[ResultStatusId].visible);
    for (const auto& [id, caption] : buttons)
        EXPECT_FALSE(controls[id].enabled) << caption;
}

TEST_F(ResultViewTest, WritesTheCommandLinesExportsAndAPicture)
{
    for (const std::string name : {"geojson", "kml", "wkt"}) {
        const std::string path = dir.path("зоны." + name);
        ASSERT_TRUE(resultViewExport(path)) << textOf(GetDlgItem(view, ResultNoteId));
        EXPECT_EQ(fileBytes(path), fileBytes(dir.path("cli." + name))) << name;
        EXPECT_EQ(textOf(GetDlgItem(view, ResultNoteId)), "Сохранено: " + path);
    }
    const std::string png = dir.path("рисунок.png");
    ASSERT_TRUE(resultViewSavePicture(png)) << textOf(GetDlgItem(view, ResultNoteId));
    EXPECT_EQ(fileBytes(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(ResultViewTest, SaysWhyAFileWasNotWrittenAndKeepsTheBuildsOwn)
{
    const std::string output = fileBytes(dir.path("cli.plt"));
    EXPECT_FALSE(resultViewExport(dir.path("no-such-folder/zones.geojson")));
    std::string note = textOf(GetDlgItem(view, ResultNoteId));
    EXPECT_TRUE(contains(note, "Файл не записан: " + dir.path("no-such-folder/zones.geojson"))) << note;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(view, ResultNoteId)));

    EXPECT_FALSE(resultViewSavePicture(dir.path("cli.plt")));
    note = textOf(GetDlgItem(view, ResultNoteId));
    EXPECT_TRUE(contains(note, "Нельзя писать в выходной файл")) << note;
    EXPECT_EQ(fileBytes(dir.path("cli.plt")), output);
}

// The picture's transform: fitting puts every point inside, a zoom keeps the
// point under the cursor where it was.
TEST(ResultPicture, FitHoldsTheSceneAndZoomKeepsThePointUnderTheCursor)
{
    PreviewScene scene;
    scene.track = {{0, 0}, {1000, 0}, {1000, 250}};
    const PictureView fitted = fitPicture(scene, 400, 300, 16, 36);
    for (const PlanePoint& p : scene.track) {
        EXPECT_GE(fitted.pixelX(p.x), 16 - 1e-9);
        EXPECT_LE(fitted.pixelX(p.x), 400 - 16 + 1e-9);
        EXPECT_GE(fitted.pixelY(p.y), 16 - 1e-9);
        EXPECT_LE(fitted.pixelY(p.y), 300 - 16 - 36 + 1e-9);
    }
    for (const double factor : {1.25, 0.8, 10.0}) {
        const PictureView zoomed = zoomPicture(fitted, factor, 123, 77);
        EXPECT_NEAR(zoomed.planeX(123), fitted.planeX(123), 1e-9);
        EXPECT_NEAR(zoomed.planeY(77), fitted.planeY(77), 1e-9);
        EXPECT_DOUBLE_EQ(zoomed.scale, fitted.scale * factor);
    }
}

} // namespace
