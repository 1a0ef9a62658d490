// Prints where a top-level window of the given class is on the screen, as
// ImageMagick's crop geometry "WIDTHxHEIGHT+LEFT+TOP", frame and title bar
// included; exit status 1 when there is none. For tools/screenshot.sh, which
// cuts the windows out of wine's desktop.
//   kordava-window-rect.exe CLASS
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kordava-window-rect CLASS\n");
        return 2;
    }
    HWND window = FindWindowA(argv[1], nullptr);
    RECT r{};
    if (!window || !GetWindowRect(window, &r))
        return 1;
    std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
    return 0;
}
