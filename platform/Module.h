#pragma once
// Modules the tool loads on demand from its own folder: code that pulls in
// large libraries (the GUI toolkit for the preview, GDAL for the GIS formats)
// lives in a shared object that is mapped only when its work is asked for,
// so a plain build starts without them. No Qt here.
#include <string>

namespace platform {

// `fileName` in the folder of the running executable; the name alone (left
// to the dynamic loader's search) when that folder cannot be told.
std::string besideExecutable(const std::string& fileName);

// Loads the module at `modulePath` and looks up `entry`; null with `error`
// ("the WHAT module cannot be loaded: ...") when either fails. A module is
// never unloaded: the libraries behind it keep process-wide state that does
// not survive being unmapped, and loading the same path again is a lookup.
void* moduleEntry(const std::string& modulePath, const char* entry, const std::string& what, std::string& error);

} // namespace platform
