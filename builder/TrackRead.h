#pragma once
// A track as read from its source: a PLT file, a block of records handed over
// by the host program, or the track of a GIS file. Reading writes nothing and
// needs no build job, so that whatever only wants the points (the automatic
// resolution, the benchmarks) reads them as a build does without a file to
// write. A build writes its output's header from the track (writeTrackHeader)
// and shows what the reading found.
#include "builder/Types.h"
#include "values/Track.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The first point read whose coordinates are not on the Earth, in the values
// the track gave: its line of the file (record of a handed-over block or
// point of a GIS track, from 1) and the first coordinate out of range.
struct OffEarthPoint {
    std::int64_t where = 0;
    bool latitude = true;
    double value = 0;
};

struct ReadTrack {
    std::vector<TrackPoint> points;
    // The first point of each part built: one part for a PLT file or a block,
    // a GIS file's parts in file order, or the one part asked for.
    std::vector<std::int32_t> partStarts;
    // The count line's number (a PLT file), or the points taken from a block
    // or a GIS track, which the header written for them states.
    std::int32_t headerCount = 0;

    // One of a PLT file's first six lines, its text whole however many
    // pieces it was read in, and whether a line end closed it (the last line
    // of a file may have none).
    struct HeaderLine {
        std::string text;
        bool lineEnd = true;
    };
    // The header lines a PLT file had before its points, as many as it had
    // up to six; the output copies them, the fifth replaced by the
    // description line. A block or a GIS track has none: its output gets the
    // fixed header with headerCount (standardHeader).
    std::vector<HeaderLine> header;
    bool standardHeader = false;

    // The input line shows the input's name: a GIS file, or a PLT file whose
    // first line could be read. A handed-over block shows nothing there.
    bool named = false;
    // Points are counted by record, not by line of the file: a block, a GIS file.
    bool numberedByRecord = false;
    std::optional<OffEarthPoint> offEarth;
    // Alert lines in the order they are shown: what a GIS reader left out,
    // a count line that differs from the point lines.
    std::vector<std::string> alerts;

    std::int32_t pointCount() const { return static_cast<std::int32_t>(points.size()); }
    // The whole header was there: the points could follow.
    bool headerRead() const { return standardHeader || header.size() == 6; }
};

// Every point line of the PLT file that `file` stands at the start of.
ReadTrack readPltTrack(std::FILE* file);
// The records of a handed-over block.
ReadTrack readReceivedTrack(const ReceivedBlock& block);
// The points of a GIS file's track as `reader` read it: every part in file
// order, or part `onlyPart` alone (from 1; 0 for all). The track's points are
// released once taken: a long track is held once.
ReadTrack readForeignTrack(ForeignTrack& track, int onlyPart, const ForeignTrackReader& reader);

// The track of the file `path` as a build reads it: a GIS file through
// `gis` when it takes the file, every other file as PLT; every part, or part
// `onlyPart` alone (from 1; 0 for all). None when the file cannot be opened,
// is a folder, gives no track or not that part; `error` then holds the
// alert a build shows (empty where it shows only "Не открыт входной файл").
std::optional<ReadTrack> readTrackFile(const std::string& path, int onlyPart, const ForeignTrackReader& gis,
                                       std::string& error);

// Writes the output's header for `track`; false at the first write that the
// stream did not take whole (errno says why).
bool writeTrackHeader(std::FILE* output, const ReadTrack& track);
