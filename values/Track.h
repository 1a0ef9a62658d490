#pragma once
// A track as values: its points as the build takes them and as a GIS file
// gives them. The formats fill them and the builder reads them, so they sit
// below both.
#include <cstdint>
#include <string>
#include <vector>

// One track point in micro-degrees, truncated toward zero from decimal degrees.
struct TrackPoint {
    std::int32_t x = 0; // longitude * 10^6
    std::int32_t y = 0; // latitude * 10^6
};

// A track point in decimal degrees as a GIS file gives it, WGS 84; it becomes
// a TrackPoint as a PLT file's point does.
struct DegreePoint {
    double lon = 0;
    double lat = 0;
};

// A track as a GIS file gives it (formats/OgrFormats.h reads one): its
// points in file order, where each of its parts begins, and what the reader
// left out, so that a build can say so.
struct ForeignTrack {
    std::vector<DegreePoint> points;
    // The first point of each part (a track segment, a line, a line of a
    // multi-line, a track of points), ascending from 0; empty without points.
    std::vector<std::size_t> partStarts;
    // Made of point features or rows rather than lines.
    bool separatePoints = false;
    // Each point's time in days since 1899-12-30 (as a PLT point line gives
    // it; NaN for a point without one), when the file gives times (a GPX
    // track); else empty.
    std::vector<double> days;
    // Coordinate elements, geometries and positions without both coordinates.
    std::int64_t emptyPoints = 0;
    // CSV rows whose coordinates are no numbers, and the file's line of the first.
    std::int64_t unreadRows = 0;
    std::int64_t firstUnreadLine = 0;
    // Features the library could not read, and its own words for the first.
    std::int64_t unreadFeatures = 0;
    std::string unreadWhy;
};

// How the track of a GIS file is read. The build job reads PLT files and
// handed-over blocks itself; whether a file is of another format, and how
// it is read, is the front's to say (formats/OgrFormats.h, ogrTrackReader),
// so that the job links no reader of a format it was not handed. A job
// handed none reads every file as PLT.
struct ForeignTrackReader {
    // The file is the reader's rather than PLT.
    bool (*reads)(const std::string& path) = nullptr;
    // The track's points; false with `error`, a status line, when the file gives none.
    bool (*read)(const std::string& path, ForeignTrack& track, std::string& error) = nullptr;
    // The alert lines of what the reader left out or made of points.
    std::vector<std::string> (*alerts)(const ForeignTrack& track) = nullptr;
};
