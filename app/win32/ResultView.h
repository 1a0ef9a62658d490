#pragma once
// The result of the window's last build, in a window of its own beside the
// main window (never over it): the picture (wheel zoom around the cursor,
// drag to pan, "Показать всё" to fit), the command line's summary figures,
// and buttons that write GeoJSON, KML, WKT and a PNG picture with the
// command line's after-build step. Win32 and GDI+, no toolkit; the words are
// the Qt view's (app/ResultSummary.h).
#include "app/CapturedBuild.h"

#include <windows.h>

#include <memory>
#include <string>

// What the main window calls after a build: shows `result` in the view,
// which is made the first time and placed beside `mainWindow`; brought up
// again later without moving unless it would cover the main window or cross
// the screen's edge. Without `show` the view takes the result but stays as
// it is (hidden, if it was). Returns the view's window.
HWND openResultView(HWND mainWindow, std::unique_ptr<CapturedBuild> result, bool show = true);
// Brings the view up again with the result it holds, placed as above; none
// before the first openResultView.
HWND showResultView(HWND mainWindow);
// A build has started: the last result is gone ("Идёт построение…").
void resultViewBuildStarted();
// The view's window; none before the first openResultView.
HWND resultViewWindow();

// What the buttons do once their save dialog has named the file: false when
// nothing was written (the view's note says why). The extension names the
// export's format, as on the command line.
bool resultViewExport(const std::string& path);
bool resultViewSavePicture(const std::string& path);

// The control ids of the view, for tests that read it through the Windows API.
enum ResultViewControl : int {
    ResultStatusId = 100,
    ResultCanvasId,
    ResultFiguresId,
    ResultNoteId,
    ResultFitId,
    ResultFolderId,
    ResultGeoJsonId,
    ResultKmlId,
    ResultWktId,
    ResultPngId,
};
