#pragma once
// Inside the GDAL module: what is done with the layers, features and
// geometries of an opened track file. The readers never make a point up: an
// empty coordinate element, an empty geometry or a position without both
// coordinates is counted and left out; and none is dropped unsaid: what the
// library could not read is counted with its words (ForeignTrack).
#include "values/Track.h"

#include <gdal_priv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ogr_track {

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// What GDAL reported while a track was read: the warnings and errors it
// raised and the first one's words. Recorded by the module's error handler.
struct ReportLog {
    std::int64_t count = 0;
    std::string first;
};

// Collects the track's parts and points in file order, lines and point
// features apart: a file that has lines is its lines (a waypoint beside a
// track is no part of it); one without is the track of its points.
class TrackCollector {
public:
    // A new line begins; a line that gets no point leaves no part.
    void beginLine() { lineStarts_.push_back(lines_.size()); }
    void linePoint(double lon, double lat) { lines_.push_back({lon, lat}); }
    void separatePoint(double lon, double lat) { separate_.push_back({lon, lat}); }
    void emptyPoint() { ++empty_; }
    // A feature the library could not read, in its words.
    void unreadFeature(const std::string& why);
    void unreadRow(std::int64_t line);

    // A layer's points as a whole, for transformation into WGS 84.
    struct Mark {
        std::size_t lines = 0, separate = 0;
    };
    Mark mark() const { return {lines_.size(), separate_.size()}; }
    // Transforms the points added since `from`; false when GDAL cannot.
    bool transformSince(const Mark& from, OGRCoordinateTransformation& toWgs84);

    // Adds an OGR geometry: lines, points and the members of collections;
    // polygons are no track and are passed over.
    void addGeometry(const OGRGeometry& geometry);

    bool empty() const { return lines_.empty() && separate_.empty(); }
    // The points of the lines so far.
    std::size_t linePoints() const { return lines_.size(); }
    // The times of the lines' points, one a point (days since 1899-12-30).
    void setLineDays(std::vector<double> days) { lineDays_ = std::move(days); }
    // Hands over what was collected.
    void finish(ForeignTrack& track);

private:
    std::vector<DegreePoint> lines_, separate_;
    std::vector<double> lineDays_;
    std::vector<std::size_t> lineStarts_;
    std::int64_t empty_ = 0;
    std::int64_t unreadRows_ = 0, firstUnreadLine_ = 0;
    std::int64_t unreadFeatures_ = 0;
    std::string unreadWhy_;
};

// A coordinate as text: a decimal number, nothing else (C locale, a leading
// '+' allowed); false for an empty field, text, NaN or infinity.
bool parseNumber(std::string_view text, double& value);

// The most KML text read from one file (all of a KMZ's together).
inline constexpr std::uint64_t MaxKmlBytes = std::uint64_t(256) << 20;

// The readers of the formats whose files the module reads itself rather
// than through the library's feature reader: KML and KMZ (every KML inside),
// and CSV. False with `error` when the file cannot be read.
bool readKml(const std::string& path, TrackCollector& track, std::string& error);
bool readCsv(const std::string& path, TrackCollector& track, std::string& error);

// The track of an opened file: `dataset` is the open call's (it may be
// closed here when the module reads the file itself). False with `error`
// when the file gives no track.
bool readTrack(Dataset& dataset, const std::string& path, const ReportLog& reports, ForeignTrack& track,
               std::string& error);

} // namespace ogr_track
