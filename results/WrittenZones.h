#pragma once
// The zones of a finished build, read back from the polygon file it wrote.
//
// The file is the record of the build: the exports, the preview and the
// corridor all describe exactly the point lines a PLT reader sees, and the
// builder needs no hook for them. Coordinates stay the exact micro-degrees of
// the written text; nothing goes through a double on the way.
#include "values/Zones.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Parses one written point line ("  55.123456,  37.000001,0, 0"); false when
// the line is not in the form the builder writes.
bool parseWrittenPointLine(const std::string& line, GeoPoint& point, int& code);

// Reads the zones from the last `pointLines` lines of `path`: the first
// `outerLines` of them are the outer zone, and each line with code 1 after
// them starts an inner zone. The header is not parsed (a long header line may
// have been split and rejoined), only counted past from the end.
bool readWrittenZones(const std::string& path, std::int64_t pointLines, std::int64_t outerLines, bool outerBuilt,
                      WrittenZones& zones, std::string& error);

// Track file text as UTF-8: kept when it is valid UTF-8, else taken as
// Windows-1251, the code page these files are usually written in.
std::string trackTextToUtf8(const std::string& bytes);

// The track's name from line 5 of a track file (its fourth comma-separated
// field), as UTF-8; empty when the file or the field is missing. Lines are
// counted as the build counts them.
std::string readTrackName(const std::string& path);
