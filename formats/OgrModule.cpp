// The GDAL module: tracks read from the GIS formats, zones written to them.
#include "formats/FormatTexts.h"
#include "formats/OgrModule.h"
#include "formats/OgrTrackRead.h"
#include "platform/ModuleEntry.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

// A GeoJSON object passed OGR_GEOJSON_MAX_OBJ_SIZE during this thread's call:
// GDAL says so in one report and then fails with another, more general.
thread_local bool geoJsonLimitPassed = false;

// GDAL reports through a process-wide handler that prints to standard
// error: here every report is kept quiet for the length of one call, counted
// with its first words (a feature the reader could not read is said, not
// dropped), and the last error is added to our own status text where it helps.
//
// The first call also confines GDAL to what we ask of it, for the whole
// process: a file of ours is read from the disk alone. GDAL would otherwise
// fetch what a name or a file points to over the network (/vsicurl/ and the
// cloud file systems, PROJ's grids).
struct QuietErrors {
    QuietErrors()
    {
        static std::once_flag registered;
        std::call_once(registered, [] {
            GDALAllRegister();
            // Only this one name, which no file of ours has, may be fetched.
            CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_FILENAME", "/vsicurl/network-access-is-off");
            CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
            OSRSetPROJEnableNetwork(FALSE);
            // Side files are looked for by name: no folder is listed on an open.
            CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
            // A track is one large feature: GDAL's own limit on the size of a
            // GeoJSON object (200 MB of its estimate, some 1.2 million points)
            // is raised to ours, which the message then names.
            CPLSetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", std::to_string(OgrMaxGeoJsonObjectMb).c_str());
        });
        CPLPushErrorHandlerEx(&QuietErrors::record, &log);
        CPLErrorReset();
        geoJsonLimitPassed = false;
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

    static void record(CPLErr kind, CPLErrorNum, const char* message)
    {
        if (kind < CE_Warning)
            return;
        if (message && std::strstr(message, "OGR_GEOJSON_MAX_OBJ_SIZE"))
            geoJsonLimitPassed = true;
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

// The drivers of the formats we read, and no other: a file of any name may
// be any format GDAL knows, and some of those (a VRT above all) read other
// files, local or over the network, by names written inside them.
const char* const TrackDrivers[] = {"GPX",  "KML",  "LIBKML",         "GeoJSON",    "CSV",
                                    "GPKG", "ESRI Shapefile", "FlatGeobuf", nullptr};

// GDAL's KML drivers hold a KML whole when they open it, several times over
// while they parse it: the text of a KML, plain or what a ZIP (a KMZ)
// unpacks to as its directory says (which is also where the unpacking of
// each member stops), is bounded before the open as the module's own KML
// reader bounds it after.
bool withinSizeLimits(const std::string& name, GDALDriverH driver, std::string& error)
{
    VSILFILE* file = VSIFOpenL(name.c_str(), "rb");
    if (!file) {
        error = withGdalMessage(format_texts::NotReadable);
        return false;
    }
    unsigned char magic[4] = {};
    const bool zip = VSIFReadL(magic, 1, sizeof magic, file) == sizeof magic && magic[0] == 'P' &&
                     magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
    VSIFCloseL(file);
    std::uint64_t unpacked = 0;
    if (zip) {
        const std::string root = "/vsizip/{" + name + "}";
        char** entries = VSIReadDirRecursive(root.c_str());
        for (char** entry = entries; entry && *entry; ++entry) {
            VSIStatBufL info {};
            if (VSIStatL((root + "/" + *entry).c_str(), &info) == 0 && !VSI_ISDIR(info.st_mode))
                unpacked += static_cast<std::uint64_t>(info.st_size);
        }
        CSLDestroy(entries);
    } else if (driver) {
        const std::string kind = GDALGetDriverShortName(driver);
        VSIStatBufL info {};
        if ((kind == "KML" || kind == "LIBKML") && VSIStatL(name.c_str(), &info) == 0)
            unpacked = static_cast<std::uint64_t>(info.st_size);
    }
    if (unpacked > ogr_track::MaxKmlBytes) {
        error = format_texts::kmlTooLarge(ogr_track::MaxKmlBytes >> 20);
        return false;
    }
    return true;
}

} // namespace

namespace {

int readTrackEntry(const char* path, ForeignTrack* track, std::string* error)
{
    const QuietErrors quiet;
    // GDAL's own names (/vsizip/, /vsicurl/...) are none of ours: only a
    // file on the disk is read, by its whole name, so that nothing in it
    // (a "CSV:" or "http://" at its start) is taken for a prefix of GDAL's.
    std::error_code failed;
    const std::string name = std::filesystem::absolute(path, failed).string();
    if (failed || name.substr(0, 4) == "/vsi") {
        *error = format_texts::GdalPath;
        return 1;
    }
    GDALDriverH driver = GDALIdentifyDriverEx(name.c_str(), GDAL_OF_VECTOR, TrackDrivers, nullptr);
    if (!withinSizeLimits(name, driver, *error))
        return 1;
    // A GeoJSON feature's own text, read position by position (the reader
    // drops a whole line for a null height); other drivers ignore the option.
    const char* const options[] = {"NATIVE_DATA=YES", nullptr};
    Dataset dataset(GDALDataset::Open(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, TrackDrivers, options));
    // GDAL's limit on a GeoJSON object, named as it stands.
    const auto objectTooLarge = [&] {
        *error = format_texts::geoJsonObjectTooLarge(CPLGetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", "200"));
        return 1;
    };
    if (!dataset) {
        if (geoJsonLimitPassed)
            return objectTooLarge();
        *error = withGdalMessage(format_texts::NotRecognised);
        return 1;
    }
    *track = {};
    if (!ogr_track::readTrack(dataset, name, quiet.log, *track, *error))
        return geoJsonLimitPassed ? objectTooLarge() : 1;
    return 0;
}

// ---- writing ----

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


int writeZonesEntry(int formatNumber, const char* fileName, const ExportGeometry* geometry,
                    const std::vector<ExportProperty>* properties, std::vector<OgrFile>* files, std::string* error)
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

} // namespace

extern "C" int kordava_ogr_read_track(const char* path, ForeignTrack* track, std::string* error)
{
    return platform::moduleEntry(error, [&] { return readTrackEntry(path, track, error); });
}

extern "C" int kordava_ogr_write_zones(int formatNumber, const char* fileName, const ExportGeometry* geometry,
                                       const std::vector<ExportProperty>* properties, std::vector<OgrFile>* files,
                                       std::string* error)
{
    return platform::moduleEntry(
        error, [&] { return writeZonesEntry(formatNumber, fileName, geometry, properties, files, error); });
}
