#pragma once
// The preview as a module that the command line loads only when a picture is
// asked for: the preview is its only use of the GUI toolkit, and a build
// without one (or --version) then starts without mapping the toolkit's dozens
// of libraries. The window links the preview code directly; module and window
// draw with the same code, so they write the same bytes.
//
// A module rather than a helper program: the scene is already in memory and
// goes over as it is, where a helper would need it written out and read back
// and a second process started. The entry point is one function with C
// linkage, so that it is found by a plain name; its arguments are the tool's
// own types, as the module is built with the tool and installed beside it.
#include "values/PreviewScene.h"

#include <string>

// Draws the scene and writes it as PNG to `path`: 0 when written, else
// `error` says why.
extern "C" int kordava_preview_write(const PreviewScene* scene, const char* path, std::string* error);
inline constexpr const char* PreviewModuleEntry = "kordava_preview_write";

// Whether this build has the module (a build without Qt has none).
bool previewBuilt();
// The module's path: beside the running executable.
std::string previewModuleBesideExecutable();

// Loads the module at `modulePath` and writes the preview with it; false with
// `error` when the module cannot be loaded or the picture not written.
bool writePreviewWithModule(const std::string& modulePath, const PreviewScene& scene, const std::string& path,
                            std::string& error);
