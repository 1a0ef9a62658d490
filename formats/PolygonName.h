#pragma once
// The name of the polygon file built from a track, as the window proposes it
// in its save dialog and the command line's --out-dir writes it.
#include <string>

// "POLYGON_" and the track's file name; a track of a GIS format gets the
// polygon file's own extension, so that a PLT file is never named as if it
// were GPX or KML.
std::string polygonNameFor(const std::string& track);
