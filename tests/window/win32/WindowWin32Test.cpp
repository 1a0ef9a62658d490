// The Windows window as a user and the host meet it: the program started
// under its own name in a folder with a Cyrillic name, its window and every
// control read from outside through the Windows API (class, caption, place,
// state), a build of the sample with the command line's bytes, and the
// host's hand-over.
//
// The bytes a build must give are the Linux command line's when the stage
// hands them in (KORDAVA_LINUX_OUTPUTS: sample.plt and handover-17.plt made
// by tools/test-windows.sh), else the Windows command line's, which that
// stage compares with Linux's anyway.
#include "platform/HandOverBlock.h"
#include "platform/Paths.h"
#include "platform/WindowsText.h"
#include "tests/support/TempDir.h"
#include "tests/support/windows/FileBytes.h"
#include "tests/support/windows/RunProgram.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using platform::windows::narrow;
using platform::windows::widen;
using testing_support::fileBytes;
using testing_support::TempDir;

namespace {

using namespace std::chrono_literals;

const std::string SampleTrack = std::string(KORDAVA_EXAMPLES_DIR) + "/sample.plt";

// Waits for `ready` to hold, looking every 20 ms, at most `limit`.
bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = 60s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring quoted(const std::string& arg)
{
    // Our arguments hold no quotes and end in no backslash.
    return L"\"" + widen(arg) + L"\"";
}

// A window text read through the window's own message, as any program can.
std::string textOf(HWND window)
{
    wchar_t buffer[1024] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 5000,
                          &length);
    return narrow(buffer);
}

std::string classOf(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    std::string text = narrow(name);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

LRESULT ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_BLOCK, 5000, &answer);
    return static_cast<LRESULT>(answer);
}

// The program's window, started as a user starts it; closed (and, if it
// will not close, ended) when the object goes.
class RunningWindow {
public:
    RunningWindow(const std::string& exe, const std::vector<std::string>& args)
    {
        std::wstring line = quoted(exe);
        for (const auto& a : args)
            line += L" " + quoted(a);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        const std::wstring folder = widen(platform::extractFilePath(exe));
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                             &process_)) {
            waitFor([&] { return (window_ = find("ttrevantform")) != nullptr; });
        }
    }

    ~RunningWindow()
    {
        close();
        if (process_.hProcess) {
            if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(process_.hProcess, 1);
            ::CloseHandle(process_.hThread);
            ::CloseHandle(process_.hProcess);
        }
    }

    HWND window() const { return window_; }

    // A visible top-level window of this process of class `name` (lower case).
    HWND find(const std::string& name) const
    {
        struct Search {
            DWORD process;
            std::string name;
            HWND found = nullptr;
        } search{process_.dwProcessId, name};
        ::EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(p);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                if (owner == s.process && classOf(w) == s.name && ::IsWindowVisible(w)) {
                    s.found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The control of class `name` whose top left corner is at (x, y) of the
    // client area.
    HWND control(const std::string& name, int x, int y) const
    {
        struct Search {
            HWND parent;
            std::string name;
            POINT at;
            HWND found = nullptr;
        } search{window_, name, {x, y}};
        ::EnumChildWindows(
            window_,
            [](HWND w, LPARAM p) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(p);
                RECT r{};
                ::GetWindowRect(w, &r);
                ::MapWindowPoints(nullptr, s.parent, reinterpret_cast<POINT*>(&r), 2);
                if (::GetParent(w) == s.parent && classOf(w) == s.name && r.left == s.at.x && r.top == s.at.y) {
                    s.found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // What the user does to a control: the notification the control sends
    // its window when clicked or moved.
    void click(HWND button) const
    {
        ::PostMessageW(window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
    }
    void moveTo(HWND bar, int position) const
    {
        ask(bar, TBM_SETPOS, TRUE, position);
        ask(window_, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
    }

    // Until a build has ended: the bar full, Cancel disabled again.
    bool buildEnded(std::chrono::milliseconds limit = 120s) const
    {
        const HWND bar = control("msctls_progress32", 8, 296);
        const HWND cancel = control("button", 8, 184);
        return waitFor([&] { return ask(bar, PBM_GETPOS) == 100 && !::IsWindowEnabled(cancel); }, limit);
    }

    bool close()
    {
        if (!process_.hProcess)
            return false;
        if (window_)
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        window_ = nullptr;
        return ::WaitForSingleObject(process_.hProcess, 30000) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// The program copied into a folder with a Cyrillic name, where its settings
// file and proposed outputs land.
struct ProgramFolder {
    TempDir dir{"kordava-window"};
    std::string folder = dir.path("Кордава полигон") + "\\";
    std::string exe = folder + "kordava-polygon.exe";
    ProgramFolder()
    {
        std::filesystem::create_directories(platform::fsPath(folder));
        std::filesystem::copy_file(platform::fsPath(KORDAVA_WINDOW_PATH), platform::fsPath(exe));
    }
};

int run(const std::string& program, const std::vector<std::string>& args, const TempDir& dir)
{
    return testing_support::runProgram(program, args, dir.path("stderr.txt"));
}

// The bytes a build of the sample (or of its hand-over from device 17) must
// give.
std::string expected(const std::string& name, const TempDir& dir)
{
    if (const char* linux = std::getenv("KORDAVA_LINUX_OUTPUTS"))
        return fileBytes(std::string(linux) + "\\" + name);
    const std::string out = dir.path("expected-" + name);
    if (name == "sample.plt") {
        run(KORDAVA_CLI_PATH, {SampleTrack, out}, dir);
    } else {
        const std::string block = dir.path("block.bin");
        run(KORDAVA_SEND_TRACK_PATH, {"--write", block, SampleTrack}, dir);
        run(KORDAVA_CLI_PATH, {"--received", block, "--device", "17", out}, dir);
    }
    return fileBytes(out);
}

} // namespace

TEST(WindowWin32, EveryControlStandsAtItsPlaceWithItsCaptionAndState)
{
    ProgramFolder program;
    RunningWindow form(program.exe, {});
    const HWND window = form.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(textOf(window), "Кордава полигон V1.12f");
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 610);
    EXPECT_EQ(client.bottom, 327);
    // System menu and minimise button, a fixed border: no maximise, no sizing.
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    // Class, place, size (0: sized to its text) and caption; buttons and
    // check boxes are "button" (a check box by its style).
    const struct {
        const char* name;
        const char* windowClass;
        int x, y, w, h;
        const char* text;
        bool enabled;
        int checked; // -1: not a check box
    } controls[] = {
        {"StaticText3", "static", 8, 0, 78, 17, "Входной файл:", true, -1},
        {"Label1", "static", 96, 0, 0, 0, "Файл не открыт", true, -1},
        {"StaticText4", "static", 8, 16, 86, 17, "Выходной файл:", true, -1},
        {"Label2", "static", 96, 16, 0, 0, "Файл не создан", true, -1},
        {"Button5", "button", 8, 40, 217, 33, "Открыть файл", true, -1},
        {"Button1", "button", 8, 88, 217, 33, "ПОСТРОИТЬ ПОЛИГОН", true, -1},
        {"Button2", "button", 8, 136, 217, 33, "Настройки по умолчанию", true, -1},
        {"Button3", "button", 8, 184, 97, 33, "Отмена", false, -1},
        {"Button4", "button", 128, 184, 99, 33, "О программе", true, -1},
        {"StaticText1", "static", 248, 32, 105, 17, "Точно (много точек)", true, -1},
        {"Label7", "static", 384, 32, 0, 0, "Разрешение: 30", true, -1},
        {"StaticText2", "static", 496, 32, 99, 17, "Грубо (мало точек)", true, -1},
        {"ResultButton", "button", 240, 85, 110, 18, "Результат…", false, -1},
        {"Label8", "static", 360, 88, 0, 0, "Отклонение не более: 33 м", true, -1},
        {"CheckBox3", "button", 240, 160, 169, 17, "Фильтр точек внешней зоны", true, 1},
        {"CheckBox4", "button", 416, 160, 185, 17, "Фильтр точек внутренней зоны", true, 1},
        {"CheckBox7", "button", 8, 232, 193, 17, "Замкнуть начало и конец трека", true, 0},
        {"CheckBox6", "button", 224, 232, 161, 17, "Строить внешний полигон", true, 1},
        {"CheckBox1", "button", 8, 256, 209, 17, "Вывод дополнительной информации", true, 0},
        {"CheckBox2", "button", 224, 256, 185, 17, "Строить внутренний полигон", true, 1},
        {"CheckBox5", "button", 416, 256, 169, 17, "Учесть  скругление земли", false, 1},
        {"Label10", "static", 8, 280, 0, 0, "", true, -1},
        {"Label11", "static", 224, 280, 0, 0, "", true, -1},
        {"Label9", "static", 440, 280, 0, 0, "", true, -1},
        {"ProgressBar1", "msctls_progress32", 8, 296, 593, 17, "", true, -1},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        const HWND control = form.control(c.windowClass, c.x, c.y);
        ASSERT_TRUE(control);
        RECT r{};
        ::GetWindowRect(control, &r);
        if (c.w > 0) {
            // A static text is at least as wide as the designer made it.
            if (std::string(c.windowClass) == "static")
                EXPECT_GE(r.right - r.left, c.w);
            else
                EXPECT_EQ(r.right - r.left, c.w);
            EXPECT_EQ(r.bottom - r.top, c.h);
        }
        EXPECT_EQ(textOf(control), c.text);
        EXPECT_EQ(::IsWindowEnabled(control) != 0, c.enabled);
        if (c.checked >= 0) {
            EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
            EXPECT_EQ(ask(control, BM_GETCHECK), c.checked ? BST_CHECKED : BST_UNCHECKED);
        }
    }

    const struct {
        const char* name;
        int x, y, w, h, lo, hi, position;
    } bars[] = {
        {"TrackBar1", 240, 48, 361, 33, 10, 1000, 30},
        {"TrackBar2", 240, 104, 361, 41, 4, 42, 20},
        {"TrackBar3", 232, 184, 185, 33, 1, 10, 2},
        {"TrackBar4", 416, 184, 185, 33, 1, 10, 2},
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.name);
        const HWND bar = form.control("msctls_trackbar32", b.x, b.y);
        ASSERT_TRUE(bar);
        RECT r{};
        ::GetWindowRect(bar, &r);
        EXPECT_EQ(r.right - r.left, b.w);
        EXPECT_EQ(r.bottom - r.top, b.h);
        EXPECT_EQ(ask(bar, TBM_GETRANGEMIN), b.lo);
        EXPECT_EQ(ask(bar, TBM_GETRANGEMAX), b.hi);
        EXPECT_EQ(ask(bar, TBM_GETPOS), b.position);
        const LONG barStyle = ::GetWindowLongW(bar, GWL_STYLE);
        EXPECT_TRUE(barStyle & TBS_AUTOTICKS);
        EXPECT_FALSE(barStyle & TBS_VERT);
    }
}

TEST(WindowWin32, TheControlsRulesRunThroughTheWindowAndItsSettingsAreSavedOnClosing)
{
    ProgramFolder program;
    RunningWindow form(program.exe, {});
    ASSERT_TRUE(form.window());
    const HWND bar1 = form.control("msctls_trackbar32", 240, 48);
    const HWND bar2 = form.control("msctls_trackbar32", 240, 104);
    const HWND bar3 = form.control("msctls_trackbar32", 232, 184);
    const HWND label7 = form.control("static", 384, 32);
    const HWND label8 = form.control("static", 360, 88);
    // An odd resolution goes to the next even one.
    form.moveTo(bar1, 31);
    EXPECT_EQ(ask(bar1, TBM_GETPOS), 32);
    EXPECT_EQ(textOf(label7), "Разрешение: 32");
    // A stronger filter widens the band, and the readout follows.
    form.moveTo(bar3, 5);
    EXPECT_EQ(ask(bar2, TBM_GETPOS), 30);
    EXPECT_EQ(textOf(label8), "Отклонение не более: 53 м");
    // The additional information unlocks the curvature box.
    const HWND box1 = form.control("button", 8, 256);
    const HWND box5 = form.control("button", 416, 256);
    ask(box1, BM_SETCHECK, BST_CHECKED);
    form.click(box1);
    EXPECT_TRUE(waitFor([&] { return ::IsWindowEnabled(box5) != 0; }, 10s));

    // The about box, modal over the window, and the window usable again after.
    form.click(form.control("button", 128, 184));
    HWND about = nullptr;
    ASSERT_TRUE(waitFor([&] { return (about = form.find("tform2")) != nullptr; }, 10s));
    EXPECT_EQ(textOf(about), "О программе");
    EXPECT_FALSE(::IsWindowEnabled(form.window()));
    ::PostMessageW(about, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitFor([&] { return ::IsWindowEnabled(form.window()) != 0; }, 10s));

    ASSERT_TRUE(form.close());
    // The bars' positions and the dialogs' folders, as Windows text lines.
    const std::string settings = fileBytes(program.folder + "fail.ini");
    EXPECT_TRUE(settings.starts_with("32\r\n30\r\n5\r\n2\r\n")) << settings;
}

TEST(WindowWin32, TwoParametersBuildTheSampleWithTheCommandLinesBytes)
{
    ProgramFolder program;
    const std::string track = program.folder + "трек.plt";
    std::filesystem::copy_file(platform::fsPath(SampleTrack), platform::fsPath(track));
    RunningWindow form(program.exe, {track, program.folder + "ПОЛИГОН.plt"});
    ASSERT_TRUE(form.window());
    ASSERT_TRUE(form.buildEnded());
    EXPECT_EQ(textOf(form.control("static", 8, 280)), "Выполнено построение внешней зоны");
    EXPECT_EQ(textOf(form.control("static", 224, 280)), "Выполнено построение внутренних зон");
    EXPECT_EQ(fileBytes(program.folder + "ПОЛИГОН.plt"), expected("sample.plt", program.dir));
    // The program keeps running after a command-line build, its inputs back.
    EXPECT_TRUE(::IsWindowEnabled(form.control("button", 8, 88)));

    // The result view opened by itself; closed, the result button brings it
    // back with the same build.
    HWND view = nullptr;
    ASSERT_TRUE(waitFor([&] { return (view = form.find("kordavaresultview")) != nullptr; }));
    ::PostMessageW(view, WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(view); }));
    const HWND result = form.control("button", 240, 85);
    ASSERT_TRUE(::IsWindowEnabled(result));
    form.click(result);
    EXPECT_TRUE(waitFor([&] { return form.find("kordavaresultview") == view; }));
}

TEST(WindowWin32, AHandedOverTrackIsTakenAndBuildsWithTheCommandLinesBytes)
{
    ProgramFolder program;
    RunningWindow form(program.exe, {});
    ASSERT_TRUE(form.window());
    const HWND label1 = form.control("static", 96, 0);

    // Whole records only; the device number as a signed number.
    const struct {
        std::size_t bytes;
        const char* device;
        const char* shown;
    } blocks[] = {
        {1013, "5", "Данные получены из программы Кордава. Принято 50 точек. Прибор № 5."},
        {19, "2147483648", "Данные получены из программы Кордава. Принято 0 точек. Прибор № -2147483648."},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.device);
        const std::string raw = program.dir.write("raw-" + std::string(b.device), std::string(b.bytes, '\0'));
        ASSERT_EQ(run(KORDAVA_SEND_TRACK_PATH, {"--device", b.device, "--raw", raw}, program.dir), 0);
        EXPECT_EQ(textOf(label1), b.shown);
    }

    ASSERT_EQ(run(KORDAVA_SEND_TRACK_PATH, {"--device", "17", SampleTrack}, program.dir), 0);
    EXPECT_EQ(textOf(label1), "Данные получены из программы Кордава. Принято 1500 точек. Прибор № 17.");
    // The build button proposes POLYGON_17.plt in the save dialog's folder;
    // OK takes it.
    form.click(form.control("button", 8, 88));
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = form.find("#32770")) != nullptr; }, 20s));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(form.buildEnded());
    EXPECT_EQ(fileBytes(program.folder + "POLYGON_17.plt"), expected("handover-17.plt", program.dir));
}

TEST(WindowWin32, ASecondWindowLeavesTheHandOverToTheFirst)
{
    ProgramFolder program;
    RunningWindow first(program.exe, {});
    ASSERT_TRUE(first.window());
    RunningWindow second(program.exe, {});
    ASSERT_TRUE(second.window());
    const std::string said = textOf(second.control("static", 440, 280));
    EXPECT_TRUE(said == "Нет приёма: уже есть окно" || said == "Приём треков выключен: уже открыто другое окно программы")
        << said;
    EXPECT_EQ(textOf(first.control("static", 440, 280)), "");

    // Whichever of the two the host finds, the first takes the track.
    ASSERT_EQ(run(KORDAVA_SEND_TRACK_PATH, {"--device", "3", SampleTrack}, program.dir), 0);
    EXPECT_EQ(textOf(first.control("static", 96, 0)),
              "Данные получены из программы Кордава. Принято 1500 точек. Прибор № 3.");
    EXPECT_EQ(textOf(second.control("static", 96, 0)), "Файл не открыт");
}
