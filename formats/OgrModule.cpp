// The GDAL module: tracks read from the GIS formats, zones written to them.
#include "formats/FormatTexts.h"
#include "formats/OgrModule.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// GDAL reports through a process-wide handler that prints to standard
// error: here every report is kept quiet for the length of one call, and
// the last error is added to our own status text where it helps.
struct QuietErrors {
    QuietErrors()
    {
        static std::once_flag registered;
        std::call_once(registered, [] { GDALAllRegister(); });
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

std::string withGdalMessage(const std::string& text)
{
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? text + " (GDAL: " + message + ")" : text;
}

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

OGRSpatialReference wgs84()
{
    OGRSpatialReference srs;
    srs.SetWellKnownGeogCS("WGS84");
    // Longitude first, as every file of the field writes it.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// ---- reading ----

// What a layer gives of a track: its line points (LineString, MultiLineString
// and the lines of a collection, as gx:Track reads) or, where the format
// keeps a track as rows of points, those points.
class TrackCollector {
public:
    TrackCollector(std::vector<DegreePoint>& points, bool takePoints) : points_(points), takePoints_(takePoints) {}

    // False with `error` when the layer's reference system cannot be turned into WGS 84.
    bool add(OGRLayer& layer, std::string& error)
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
        layer.ResetReading();
        for (auto& feature : layer) {
            const OGRGeometry* geometry = feature->GetGeometryRef();
            if (geometry)
                addGeometry(*geometry);
        }
        if (toWgs84 && !transform(*toWgs84, error))
            return false;
        return true;
    }

private:
    void addGeometry(const OGRGeometry& geometry)
    {
        const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
        if (type == wkbLineString) {
            const auto& line = *geometry.toLineString();
            for (int i = 0; i < line.getNumPoints(); ++i)
                pending_.push_back({line.getX(i), line.getY(i)});
        } else if (type == wkbPoint && takePoints_) {
            const auto& point = *geometry.toPoint();
            if (!point.IsEmpty())
                pending_.push_back({point.getX(), point.getY()});
        } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
            for (const OGRGeometry* part : *geometry.toGeometryCollection())
                addGeometry(*part);
        }
    }

    bool transform(OGRCoordinateTransformation& toWgs84, std::string& error)
    {
        std::vector<double> x(pending_.size()), y(pending_.size());
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            x[i] = pending_[i].lon;
            y[i] = pending_[i].lat;
        }
        if (!pending_.empty() && !toWgs84.Transform(pending_.size(), x.data(), y.data())) {
            error = withGdalMessage(format_texts::PointsNotTransformed);
            return false;
        }
        for (std::size_t i = 0; i < pending_.size(); ++i)
            pending_[i] = {x[i], y[i]};
        return true;
    }

public:
    // Moves what the layers gave to the track; kept apart until then so that
    // a layer is transformed as a whole.
    void flush()
    {
        points_.insert(points_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }

private:
    std::vector<DegreePoint>& points_;
    std::vector<DegreePoint> pending_;
    bool takePoints_;
};

// GPX keeps each kind of object in a layer of its own; the point layers of
// tracks and routes repeat the lines point by point.
int readGpx(GDALDataset& dataset, std::vector<DegreePoint>& points, std::string& error)
{
    for (const char* name : {"tracks", "routes", "waypoints"}) {
        OGRLayer* layer = dataset.GetLayerByName(name);
        if (!layer)
            continue;
        TrackCollector collector(points, true);
        if (!collector.add(*layer, error))
            return 1;
        collector.flush();
        if (!points.empty())
            return 0;
    }
    error = format_texts::NoGpxTrack;
    return 1;
}

} // namespace

extern "C" int kordava_ogr_read_track(const char* path, std::vector<DegreePoint>* points, std::string* error)
{
    const QuietErrors quiet;
    // A CSV names its coordinate columns in many ways; the driver finds them
    // by these patterns (other drivers ignore the options).
    const char* const options[] = {"X_POSSIBLE_NAMES=lon*,lng*,long*,x", "Y_POSSIBLE_NAMES=lat*,y",
                                   "KEEP_GEOM_COLUMNS=NO", nullptr};
    Dataset dataset(GDALDataset::Open(path, GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options));
    if (!dataset) {
        *error = withGdalMessage(format_texts::NotRecognised);
        return 1;
    }
    const std::string driver = dataset->GetDriver() ? dataset->GetDriver()->GetDescription() : "";
    points->clear();
    if (driver == "GPX")
        return readGpx(*dataset, *points, *error);

    const bool csv = driver == "CSV";
    bool anyGeometry = false;
    for (OGRLayer* layer : dataset->GetLayers()) {
        anyGeometry = anyGeometry || layer->GetGeomType() != wkbNone;
        TrackCollector collector(*points, csv);
        if (!collector.add(*layer, *error))
            return 1;
        collector.flush();
    }
    if (CPLGetLastErrorType() == CE_Failure) {
        *error = withGdalMessage(format_texts::NotReadable);
        return 1;
    }
    if (points->empty()) {
        *error = csv && !anyGeometry ? format_texts::NoCsvColumns : format_texts::NoTrackLine;
        return 1;
    }
    return 0;
}

// ---- writing ----

namespace {

OGRLinearRing linearRing(const Ring& ring)
{
    OGRLinearRing out;
    out.setNumPoints(static_cast<int>(ring.size()), false);
    for (std::size_t i = 0; i < ring.size(); ++i)
        out.setPoint(static_cast<int>(i), ring[i].lon / 1e6, ring[i].lat / 1e6);
    return out;
}

OGRPolygon polygon(const std::vector<Ring>& rings)
{
    OGRPolygon out;
    for (const Ring& ring : rings) {
        OGRLinearRing r = linearRing(ring);
        out.addRing(&r);
    }
    return out;
}

bool writeDataset(ExportFormat format, const std::string& path, const std::string& layerName,
                  const ExportGeometry& geometry, const std::vector<ExportProperty>& properties, std::string& error)
{
    const char* driverName = exportFormatName(format).ogrDriver;
    GDALDriver* driver = driverName ? GetGDALDriverManager()->GetDriverByName(driverName) : nullptr;
    if (!driver) {
        error = std::string("GDAL has no driver ") + (driverName ? driverName : exportFormatName(format).name);
        return false;
    }
    Dataset dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) {
        error = withGdalMessage("cannot create the data set");
        return false;
    }
    OGRSpatialReference srs = wgs84();
    // Names are UTF-8 (a shapefile says so in its .cpg); a FlatGeobuf of one
    // feature needs no spatial index, which would take a temporary file.
    const char* const layerOptions[] = {"ENCODING=UTF-8", "SPATIAL_INDEX=NO", nullptr};
    OGRLayer* layer = dataset->CreateLayer(layerName.c_str(), &srs, geometry.multi ? wkbMultiPolygon : wkbPolygon,
                                           const_cast<char**>(layerOptions));
    if (!layer) {
        error = withGdalMessage("cannot create the layer");
        return false;
    }
    for (const ExportProperty& p : properties) {
        const bool number = p.kind == ExportProperty::Kind::Integer || p.kind == ExportProperty::Kind::Flag;
        OGRFieldDefn field(p.key, number ? OFTInteger64 : OFTString);
        if (p.kind == ExportProperty::Kind::Flag) {
            field.SetType(OFTInteger);
            field.SetSubType(OFSTBoolean);
        }
        if (layer->CreateField(&field) != OGRERR_NONE) {
            error = withGdalMessage(std::string("cannot create the field ") + p.key);
            return false;
        }
    }
    OGRFeature feature(layer->GetLayerDefn());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const ExportProperty& p = properties[i];
        const int at = static_cast<int>(i);
        if (p.kind == ExportProperty::Kind::Text || p.kind == ExportProperty::Kind::IntegerList)
            feature.SetField(at, p.text.c_str());
        else if (p.number)
            feature.SetField(at, static_cast<GIntBig>(*p.number));
        else
            feature.SetFieldNull(at);
    }
    if (geometry.multi) {
        OGRMultiPolygon all;
        for (const auto& rings : geometry.polygons) {
            OGRPolygon part = polygon(rings);
            all.addGeometry(&part);
        }
        feature.SetGeometry(&all);
    } else if (!geometry.polygons.empty()) {
        OGRPolygon one = polygon(geometry.polygons.front());
        feature.SetGeometry(&one);
    }
    if (layer->CreateFeature(&feature) != OGRERR_NONE) {
        error = withGdalMessage("cannot write the feature");
        return false;
    }
    dataset.reset();
    if (CPLGetLastErrorType() == CE_Failure) {
        error = withGdalMessage("cannot finish the file");
        return false;
    }
    return true;
}

} // namespace

extern "C" int kordava_ogr_write_zones(int formatNumber, const char* fileName, const ExportGeometry* geometry,
                                       const std::vector<ExportProperty>* properties, std::vector<OgrFile>* files,
                                       std::string* error)
{
    const QuietErrors quiet;
    // A folder of GDAL's in-memory file system of this call's own.
    static std::atomic<unsigned> calls{0};
    const std::string folder = "/vsimem/kordava-export-" + std::to_string(++calls);
    VSIMkdir(folder.c_str(), 0755);
    const std::string name = fileName;
    const auto dot = name.rfind('.');
    const std::string layer = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const bool written = writeDataset(static_cast<ExportFormat>(formatNumber), folder + "/" + name, layer, *geometry,
                                      *properties, *error);
    files->clear();
    if (written) {
        char** list = VSIReadDir(folder.c_str());
        for (char** entry = list; entry && *entry; ++entry) {
            const std::string file = folder + "/" + *entry;
            vsi_l_offset length = 0;
            GByte* bytes = VSIGetMemFileBuffer(file.c_str(), &length, FALSE);
            if (bytes)
                files->push_back({*entry, std::string(reinterpret_cast<const char*>(bytes), length)});
        }
        CSLDestroy(list);
    }
    VSIRmdirRecursive(folder.c_str());
    return written ? 0 : 1;
}
