// The GIS track reader on whatever GDAL hands it: layers of lines, points,
// collections and polygons, empty geometries, coordinates that are NaN,
// infinite or huge, in WGS 84, in a projected system or in none; then the
// points through the build's reading as a GIS file's points go.
#include "formats/FormatTexts.h"
#include "formats/OgrTrackRead.h"
#include "fuzz/FuzzSupport.h"
#include "values/GroundScale.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The input, read a byte or a double at a time; zeros past its end.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    double number()
    {
        // Mostly plain coordinates; now and then any 64 bits (NaN, infinity,
        // 1e308, denormals).
        const std::uint8_t kind = byte();
        if (kind < 0xE0)
            return (kind - 0x70) + byte() / 256.0;
        std::uint8_t raw[8] = {};
        for (std::uint8_t& b : raw)
            b = byte();
        double value = 0;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::unique_ptr<OGRLineString> line(Bytes& in)
{
    auto out = std::make_unique<OGRLineString>();
    // Up to 255 points, or a "huge" line of repeats of one point.
    const std::uint8_t count = in.byte();
    if (count == 0xFF) {
        const double x = in.number(), y = in.number();
        out->setNumPoints(20000, false);
        for (int i = 0; i < 20000; ++i)
            out->setPoint(i, x, y);
        return out;
    }
    for (int i = 0; i < count % 64; ++i) {
        const double x = in.number();
        out->addPoint(x, in.number());
    }
    return out;
}

std::unique_ptr<OGRGeometry> geometry(Bytes& in, int depth)
{
    switch (in.byte() % 7) {
    case 0:
        return line(in);
    case 1: {
        if (in.byte() & 1)
            return std::make_unique<OGRPoint>(); // empty
        const double x = in.number();
        return std::make_unique<OGRPoint>(x, in.number());
    }
    case 2: {
        auto lines = std::make_unique<OGRMultiLineString>();
        for (int n = in.byte() % 4; n > 0; --n)
            lines->addGeometryDirectly(line(in).release());
        return lines;
    }
    case 3: {
        auto all = std::make_unique<OGRGeometryCollection>();
        for (int n = depth < 4 ? in.byte() % 4 : 0; n > 0; --n)
            if (std::unique_ptr<OGRGeometry> part = geometry(in, depth + 1))
                all->addGeometryDirectly(part.release());
        return all;
    }
    case 4: {
        auto polygon = std::make_unique<OGRPolygon>();
        auto ring = std::make_unique<OGRLinearRing>();
        for (int n = in.byte() % 5; n > 0; --n) {
            const double x = in.number();
            ring->addPoint(x, in.number());
        }
        polygon->addRingDirectly(ring.release());
        return polygon;
    }
    case 5:
        return std::make_unique<OGRMultiPoint>();
    default:
        return nullptr; // a feature without a geometry
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();

    Bytes in(data, size);
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    fuzzing::check(memory != nullptr, "GDAL's Memory driver");
    ogr_track::Dataset dataset(memory->Create("", 0, 0, 0, GDT_Unknown, nullptr));
    fuzzing::check(dataset != nullptr, "a data set in memory");

    // Layers of any name, each in its own reference system.
    static const char* const names[] = {"tracks", "routes", "waypoints", "track_points", "lines"};
    for (int layers = 1 + in.byte() % 3; layers > 0 && in.more(); --layers) {
        OGRSpatialReference srs;
        const std::uint8_t system = in.byte() % 3;
        if (system == 1)
            srs.SetWellKnownGeogCS("WGS84");
        else if (system == 2)
            srs.importFromEPSG(32637); // UTM 37N
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRLayer* layer =
            dataset->CreateLayer(names[in.byte() % 5], system ? &srs : nullptr, wkbUnknown, nullptr);
        fuzzing::check(layer != nullptr, "a layer in memory");
        for (int n = in.byte() % 8; n > 0 && in.more(); --n) {
            OGRFeature feature(layer->GetLayerDefn());
            if (std::unique_ptr<OGRGeometry> shape = geometry(in, 0))
                feature.SetGeometryDirectly(shape.release());
            fuzzing::check(layer->CreateFeature(&feature) == OGRERR_NONE, "a feature in memory");
        }
    }

    ForeignTrack track;
    std::string error;
    CPLErrorReset();
    const bool read = ogr_track::readTrack(dataset, "", ogr_track::ReportLog{}, track, error);
    CPLPopErrorHandler();
    fuzzing::check(read || !error.empty(), "a track refused without a reason");
    if (!read)
        return 0;
    const std::vector<DegreePoint>& points = track.points;
    fuzzing::check(!points.empty(), "an empty track read as a track");
    for (std::size_t i = 0; i < track.partStarts.size(); ++i)
        fuzzing::check(track.partStarts[i] < points.size() && (i == 0 ? track.partStarts[i] == 0
                                                                      : track.partStarts[i] > track.partStarts[i - 1]),
                       "parts out of order or empty");

    // The build takes the points as it takes a GIS file's: every one, a
    // point off the Earth (NaN, infinite, beyond ±90/±180) named by its number.
    fuzzing::InlineMainThread mainThread;
    fuzzing::LastStatus status;
    fuzzing::InlineJob job(mainThread, status);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    fuzzing::check(sink != nullptr, "/dev/null");
    job.outputFile = sink;
    job.foreignTrack = track;
    std::int32_t allocated = 0;
    const int count = job.readTrack(allocated);
    std::fclose(sink);
    fuzzing::check(static_cast<std::size_t>(count) == points.size(), "a point of the track not read");
    std::size_t firstOff = 0;
    for (std::size_t i = 0; i < points.size() && !firstOff; ++i)
        if (!ground::latitudeOnEarth(points[i].lat) || !ground::longitudeOnEarth(points[i].lon))
            firstOff = i + 1;
    fuzzing::check(firstOff ? job.offEarth && job.offEarth->where == static_cast<std::int64_t>(firstOff)
                            : !job.offEarth,
                   "a point off the Earth not named by its number");
    return 0;
}
