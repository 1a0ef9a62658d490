// The GDAL module: tracks read from the GIS formats, zones written to them.
#include "formats/FormatTexts.h"
#include "formats/OgrModule.h"
#include "formats/OgrTrackRead.h"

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
// error: here every report is kept quiet for the length of one call, counted
// with its first words (a feature the reader could not read is said, not
// dropped), and the last error is added to our own status text where it helps.
struct QuietErrors {
    QuietErrors()
    {
        static std::once_flag registered;
        std::call_once(registered, [] { GDALAllRegister(); });
        CPLPushErrorHandlerEx(&QuietErrors::record, &log);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

    static void record(CPLErr kind, CPLErrorNum, const char* message)
    {
        if (kind < CE_Warning)
            return;
        auto* log = static_cast<ogr_track::ReportLog*>(CPLGetErrorHandlerUserData());
        if (log->count++ == 0 && message)
            log->first = message;
    }
    ogr_track::ReportLog log;
};

std::string withGdalMessage(const std::string& text)
{
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? text + " (GDAL: " + message + ")" : text;
}

using ogr_track::Dataset;

OGRSpatialReference wgs84()
{
    OGRSpatialReference srs;
    srs.SetWellKnownGeogCS("WGS84");
    // Longitude first, as every file of the field writes it.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

} // namespace

extern "C" int kordava_ogr_read_track(const char* path, ForeignTrack* track, std::string* error)
{
    const QuietErrors quiet;
    // A GeoJSON feature's own text, read position by position (the reader
    // drops a whole line for a null height); other drivers ignore the option.
    const char* const options[] = {"NATIVE_DATA=YES", nullptr};
    Dataset dataset(GDALDataset::Open(path, GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options));
    if (!dataset) {
        *error = withGdalMessage(format_texts::NotRecognised);
        return 1;
    }
    *track = {};
    return ogr_track::readTrack(dataset, path, quiet.log, *track, *error) ? 0 : 1;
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
