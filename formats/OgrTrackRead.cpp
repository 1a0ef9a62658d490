// The track of an opened GIS file: layers, features and geometries in file
// order, and what could not be read counted rather than dropped unsaid.
#include "formats/OgrTrackRead.h"

#include "formats/FormatTexts.h"

#include <cpl_error.h>
#include <cpl_json.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace ogr_track {

namespace {

std::string withGdalMessage(const std::string& text)
{
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? text + " (GDAL: " + message + ")" : text;
}

OGRSpatialReference wgs84()
{
    OGRSpatialReference srs;
    srs.SetWellKnownGeogCS("WGS84");
    // Longitude first, as every file of the field writes it.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// ---- GeoJSON, from the feature's own text ----

// The GeoJSON reader drops a whole line for one position it does not like
// (a null height, an empty position): the module reads the geometry from
// the feature's text instead, position by position.
bool jsonNumber(const CPLJSONObject& value, double& out)
{
    switch (value.GetType()) {
    case CPLJSONObject::Type::Integer:
    case CPLJSONObject::Type::Long:
    case CPLJSONObject::Type::Double:
        out = value.ToDouble();
        return true;
    default:
        return false;
    }
}

// A position with both coordinates; whatever follows them (a height, null
// or not, a time) is no concern of the track's.
bool jsonPosition(const CPLJSONObject& position, double& lon, double& lat)
{
    if (position.GetType() != CPLJSONObject::Type::Array)
        return false;
    const CPLJSONArray values = position.ToArray();
    return values.Size() >= 2 && jsonNumber(values[0], lon) && jsonNumber(values[1], lat);
}

void addJsonLine(const CPLJSONObject& positions, TrackCollector& track)
{
    if (positions.GetType() != CPLJSONObject::Type::Array || positions.ToArray().Size() == 0) {
        track.emptyPoint();
        return;
    }
    track.beginLine();
    for (const CPLJSONObject& position : positions.ToArray()) {
        double lon = 0, lat = 0;
        if (jsonPosition(position, lon, lat))
            track.linePoint(lon, lat);
        else
            track.emptyPoint();
    }
}

void addJsonGeometry(const CPLJSONObject& geometry, TrackCollector& track, int depth = 0)
{
    if (geometry.GetType() != CPLJSONObject::Type::Object) {
        track.emptyPoint(); // "geometry": null, or no geometry at all
        return;
    }
    const std::string type = geometry.GetString("type");
    const CPLJSONObject coordinates = geometry.GetObj("coordinates");
    const auto members = [&](const CPLJSONObject& list, auto add) {
        if (list.GetType() != CPLJSONObject::Type::Array || list.ToArray().Size() == 0) {
            track.emptyPoint();
            return;
        }
        for (const CPLJSONObject& member : list.ToArray())
            add(member);
    };
    const auto point = [&](const CPLJSONObject& position) {
        double lon = 0, lat = 0;
        if (jsonPosition(position, lon, lat))
            track.separatePoint(lon, lat);
        else
            track.emptyPoint();
    };
    if (type == "Point")
        point(coordinates);
    else if (type == "MultiPoint")
        members(coordinates, point);
    else if (type == "LineString")
        addJsonLine(coordinates, track);
    else if (type == "MultiLineString")
        members(coordinates, [&](const CPLJSONObject& line) { addJsonLine(line, track); });
    else if (type == "GeometryCollection" && depth < 32)
        members(geometry.GetObj("geometries"),
                [&](const CPLJSONObject& member) { addJsonGeometry(member, track, depth + 1); });
}

bool addNativeFeature(const OGRFeature& feature, TrackCollector& track)
{
    const char* text = feature.GetNativeData();
    const char* media = feature.GetNativeMediaType();
    if (!text || !media || std::string_view(media) != "application/vnd.geo+json")
        return false;
    CPLJSONDocument document;
    if (!document.LoadMemory(std::string(text)))
        return false;
    addJsonGeometry(document.GetRoot().GetObj("geometry"), track);
    return true;
}

// ---- layers ----

// False with `error` when the layer's reference system cannot be turned into WGS 84.
bool addLayer(OGRLayer& layer, const ReportLog& reports, TrackCollector& track, std::string& error)
{
    std::unique_ptr<OGRCoordinateTransformation> toWgs84;
    if (const OGRSpatialReference* from = layer.GetSpatialRef()) {
        const OGRSpatialReference to = wgs84();
        if (!from->IsSame(&to)) {
            OGRSpatialReference source(*from);
            source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            toWgs84.reset(OGRCreateCoordinateTransformation(&source, &to));
            if (!toWgs84) {
                error = withGdalMessage(format_texts::NoTransform);
                return false;
            }
        }
    }
    // A table without a geometry column has rows, not empty points.
    const bool hasGeometry = layer.GetLayerDefn()->GetGeomFieldCount() > 0;
    const TrackCollector::Mark mark = track.mark();
    layer.ResetReading();
    for (;;) {
        const std::int64_t reportsBefore = reports.count;
        const OGRFeatureUniquePtr feature(layer.GetNextFeature());
        if (!feature)
            break;
        if (addNativeFeature(*feature, track))
            continue;
        if (const OGRGeometry* geometry = feature->GetGeometryRef())
            track.addGeometry(*geometry);
        else if (reports.count > reportsBefore)
            track.unreadFeature(reports.first);
        else if (hasGeometry)
            track.emptyPoint();
    }
    if (toWgs84 && !track.transformSince(mark, *toWgs84)) {
        error = withGdalMessage(format_texts::PointsNotTransformed);
        return false;
    }
    return true;
}

// GDAL's GPX reader leaves out a point without both coordinates, silently;
// its point layers number every point of the file, so the numbers it skipped
// count them.
std::int64_t gpxPointsLeftOut(GDALDataset& dataset, const char* pointLayer)
{
    OGRLayer* layer = dataset.GetLayerByName(pointLayer);
    if (!layer)
        return 0;
    std::int64_t read = 0, last = -1;
    layer->ResetReading();
    while (const OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
        ++read;
        last = std::max<std::int64_t>(last, feature->GetFID());
    }
    return std::max<std::int64_t>(0, last + 1 - read);
}

// The times of a GPX point layer's points, in file order: days since
// 1899-12-30 (NaN for a point without one); empty when no point has one.
std::vector<double> gpxPointDays(GDALDataset& dataset, const char* pointLayer)
{
    OGRLayer* layer = dataset.GetLayerByName(pointLayer);
    if (!layer)
        return {};
    const int field = layer->GetLayerDefn()->GetFieldIndex("time");
    if (field < 0)
        return {};
    std::vector<double> days;
    bool any = false;
    layer->ResetReading();
    while (const OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
        float second = 0;
        if (!feature->IsFieldSetAndNotNull(field) ||
            !feature->GetFieldAsDateTime(field, &year, &month, &day, &hour, &minute, &second, &zone)) {
            days.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        // Days from 1899-12-30 to the date (civil calendar), then the time of
        // day; a zone other than UTC or unknown is taken as it stands.
        const int y = year - (month <= 2);
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yearOfEra = y - era * 400;
        const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        const double sinceEpoch = static_cast<double>(era) * 146097 + dayOfEra - 719468; // days from 1970-01-01
        days.push_back(sinceEpoch + 25569 + (hour * 3600 + minute * 60 + static_cast<double>(second)) / 86400);
        any = true;
    }
    return any ? days : std::vector<double>{};
}

// GPX keeps each kind of object in a layer of its own; the point layers of
// tracks and routes repeat the lines point by point. The tracks, else the
// routes, else the waypoints.
bool readGpx(GDALDataset& dataset, const ReportLog& reports, TrackCollector& track, std::string& error)
{
    const struct {
        const char* lines;
        const char* points;
    } kinds[] = {{"tracks", "track_points"}, {"routes", "route_points"}, {"waypoints", nullptr}};
    for (const auto& kind : kinds) {
        OGRLayer* layer = dataset.GetLayerByName(kind.lines);
        if (!layer)
            continue;
        TrackCollector taken;
        if (!addLayer(*layer, reports, taken, error))
            return false;
        if (taken.empty())
            continue;
        for (std::int64_t i = kind.points ? gpxPointsLeftOut(dataset, kind.points) : 0; i > 0; --i)
            taken.emptyPoint();
        // The point layer holds the lines' points one for one, in order.
        if (kind.points) {
            std::vector<double> days = gpxPointDays(dataset, kind.points);
            if (days.size() == taken.linePoints())
                taken.setLineDays(std::move(days));
        }
        track = std::move(taken);
        return true;
    }
    error = format_texts::NoGpxTrack;
    return false;
}

} // namespace

void TrackCollector::unreadFeature(const std::string& why)
{
    if (unreadFeatures_++ == 0)
        unreadWhy_ = why;
}

void TrackCollector::unreadRow(std::int64_t line)
{
    if (unreadRows_++ == 0)
        firstUnreadLine_ = line;
}

bool TrackCollector::transformSince(const Mark& from, OGRCoordinateTransformation& toWgs84)
{
    const auto transform = [&](std::vector<DegreePoint>& points, std::size_t begin) {
        const std::size_t n = points.size() - begin;
        if (n == 0)
            return true;
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = points[begin + i].lon;
            y[i] = points[begin + i].lat;
        }
        if (!toWgs84.Transform(n, x.data(), y.data()))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            points[begin + i] = {x[i], y[i]};
        return true;
    };
    return transform(lines_, from.lines) && transform(separate_, from.separate);
}

void TrackCollector::addGeometry(const OGRGeometry& geometry)
{
    if (geometry.IsEmpty()) {
        emptyPoint();
        return;
    }
    const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    if (type == wkbLineString) {
        const auto& line = *geometry.toLineString();
        beginLine();
        for (int i = 0; i < line.getNumPoints(); ++i)
            linePoint(line.getX(i), line.getY(i));
    } else if (type == wkbPoint) {
        const auto& point = *geometry.toPoint();
        separatePoint(point.getX(), point.getY());
    } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        for (const OGRGeometry* part : *geometry.toGeometryCollection())
            addGeometry(*part);
    }
}

void TrackCollector::finish(ForeignTrack& track)
{
    track = {};
    track.emptyPoints = empty_;
    track.unreadRows = unreadRows_;
    track.firstUnreadLine = firstUnreadLine_;
    track.unreadFeatures = unreadFeatures_;
    track.unreadWhy = unreadWhy_;
    if (!lines_.empty()) {
        // A line that got no point left a start where the next one begins.
        for (const std::size_t start : lineStarts_)
            if (start < lines_.size() && (track.partStarts.empty() || track.partStarts.back() != start))
                track.partStarts.push_back(start);
        track.points = std::move(lines_);
        if (lineDays_.size() == track.points.size())
            track.days = std::move(lineDays_);
    } else if (!separate_.empty()) {
        track.separatePoints = true;
        track.partStarts.push_back(0);
        track.points = std::move(separate_);
    }
    lines_ = {};
    separate_ = {};
    lineDays_ = {};
}

bool parseNumber(std::string_view text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool readTrack(Dataset& dataset, const std::string& path, const ReportLog& reports, ForeignTrack& track,
               std::string& error)
{
    const std::string driver = dataset->GetDriver() ? dataset->GetDriver()->GetDescription() : "";
    TrackCollector collected;
    bool read = false;
    if (driver == "GPX") {
        read = readGpx(*dataset, reports, collected, error);
    } else if (driver == "LIBKML" || driver == "KML") {
        // The library's KML readers make a point at 0,0 of an empty
        // coordinate element, stop at a gx:Track without times, and read one
        // KML of a KMZ: the module reads KML itself.
        dataset.reset();
        read = readKml(path, collected, error);
    } else if (driver == "CSV") {
        // Rows as loggers and exporters write them: a preamble before the
        // header, hemisphere letters, a WKT column.
        dataset.reset();
        read = readCsv(path, collected, error);
    } else {
        read = true;
        for (OGRLayer* layer : dataset->GetLayers())
            if (!(read = addLayer(*layer, reports, collected, error)))
                break;
        // A failure while reading leaves no telling what was lost.
        if (read && CPLGetLastErrorType() == CE_Failure) {
            error = withGdalMessage(format_texts::NotReadable);
            read = false;
        }
        if (read && collected.empty()) {
            error = format_texts::NoTrackLine;
            read = false;
        }
    }
    if (!read)
        return false;
    collected.finish(track);
    if (track.points.empty()) {
        // Rows or features there were, but none with a point: say why.
        error = track.unreadRows > 0 ? format_texts::csvRowsUnread(track.unreadRows, track.firstUnreadLine)
                                     : format_texts::NoTrackLine;
        return false;
    }
    return true;
}

} // namespace ogr_track
