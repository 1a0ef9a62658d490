// Tracks from the GIS formats and zones written to them, through the GDAL
// module: the fixtures in data/ were written by independent programs (the
// sample converted by GPSBabel; the projected GeoPackage by ogr2ogr from
// two-tracks.gpx), and every export is read back with GDAL's own API.
#include "builder/Build.h"
#include "builder/TrackInput.h"
#include "builder/TrackRead.h"
#include "formats/FormatTexts.h"
#include "formats/OgrFormats.h"
#include "results/ZoneExport.h"
#include "tests/cli/CliProcess.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace testing_support;

namespace {

std::string fixture(const std::string& name)
{
    return std::string(KORDAVA_FORMATS_DATA) + "/" + name;
}

std::vector<std::string> lines(const std::string& path)
{
    std::istringstream in(readFile(path));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<TrackPoint> micro(const std::vector<DegreePoint>& points)
{
    std::vector<TrackPoint> out;
    for (const DegreePoint& p : points)
        out.push_back({plt::toMicroDegrees(p.lon), plt::toMicroDegrees(p.lat)});
    return out;
}

// Micro-degrees as "lat,lon" for readable failures.
std::string text(const std::vector<TrackPoint>& points)
{
    std::string out;
    for (const TrackPoint& p : points)
        out += plt::formatCoordinate(p.y) + "," + plt::formatCoordinate(p.x) + " ";
    return out;
}

// two-tracks.gpx: two tracks, the first of two segments; a route and a
// waypoint beside them that are no part of the track.
const std::vector<DegreePoint> TwoTracks = {
    {37.600001, 55.750001}, {37.601003, 55.750502}, {37.602005, 55.751004}, {37.603007, 55.751506},
    {37.604009, 55.752008}, {37.603011, 55.752510}, {37.602013, 55.753012},
};

} // namespace

// The sample as GPSBabel writes it in three formats builds the zones of the
// PLT sample line for line, under the header a track without one gets.
TEST(OgrTracks, GpsBabelCopiesOfTheSampleBuildItsPointLines)
{
    TempDir dir;
    ASSERT_EQ(cli_process::run(dir, {cli_process::sample(), dir.path("ref.plt")}).status, 0);
    const std::vector<std::string> ref = lines(dir.path("ref.plt"));
    ASSERT_GT(ref.size(), 100u);
    for (const char* name : {"sample.gpx", "sample.kml", "sample.geojson"}) {
        const std::string out = dir.path(std::string(name) + ".plt");
        const cli_process::Result r = cli_process::run(dir, {fixture(name), out});
        ASSERT_EQ(r.status, 0) << name << r.err;
        EXPECT_TRUE(cli_process::contains(r.err, "input: " + fixture(name) + "\n")) << r.err;
        const std::vector<std::string> got = lines(out);
        const std::vector<std::string> header = {plt::HeaderLine1, plt::HeaderLine2,     plt::HeaderLine3,
                                                 plt::HeaderLine4, plt::DescriptionLine, "1500"};
        ASSERT_EQ(got.size(), ref.size()) << name;
        for (std::size_t i = 0; i < header.size(); ++i)
            EXPECT_EQ(got[i], header[i] + "\r") << name << " line " << i + 1;
        EXPECT_TRUE(std::equal(got.begin() + 6, got.end(), ref.begin() + 6)) << name;
    }
}

TEST(OgrTracks, PointsComeInFileOrderFromEachFormat)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string text; // empty: a fixture of that name
        std::vector<DegreePoint> expected; // truncated to micro-degrees as a PLT file's points are
    } cases[] = {
        // Every track and segment in order; the route and waypoint left aside.
        {"two-tracks.gpx", "", TwoTracks},
        {"route.gpx",
         R"(<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"><wpt lat="1" lon="2"/>)"
         R"(<rte><rtept lat="55.1" lon="37.2"/><rtept lat="55.3" lon="37.4"/></rte></gpx>)",
         {{37.200000, 55.100000}, {37.400000, 55.300000}}},
        {"waypoints.gpx",
         R"(<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)"
         R"(<wpt lat="55.1" lon="37.2"/><wpt lat="-55.3" lon="-37.4"/></gpx>)",
         {{37.200000, 55.100000}, {-37.400000, -55.300000}}},
        {"gx-track.kml",
         R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">)"
         R"(<Document><Placemark><gx:Track><when>2024-01-01T00:00:00Z</when><when>2024-01-01T00:00:01Z</when>)"
         R"(<gx:coord>37.5 55.25 10</gx:coord><gx:coord>37.75 55.5 11</gx:coord></gx:Track></Placemark>)"
         R"(<Placemark><LineString><coordinates>38,56 38.5,56.5</coordinates></LineString></Placemark>)"
         R"(</Document></kml>)",
         {{37.500000, 55.250000}, {37.750000, 55.500000}, {38.000000, 56.000000}, {38.500000, 56.500000}}},
        {"multi.geojson",
         R"({"type":"FeatureCollection","features":[)"
         R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1,1]}},)"
         R"({"type":"Feature","properties":{},"geometry":{"type":"MultiLineString",)"
         R"("coordinates":[[[37.1,55.1],[37.2,55.2]],[[37.3,55.3]]]}},)"
         R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[37.4,55.4]]}}]})",
         {{37.100000, 55.100000}, {37.200000, 55.200000}, {37.300000, 55.300000}, {37.400000, 55.400000}}},
        // The columns found by their names, whatever the order and the case.
        {"track.csv", "time,Longitude,Latitude\n1,37.123456,55.654321\n2,-0.5,-0.25\n",
         {{37.123456, 55.654321}, {-0.500000, -0.250000}}},
        {"lat-lon.csv", "lat;lon\n55.5;37.5\n", {{37.500000, 55.500000}}},
    };
    for (const auto& c : cases) {
        std::string path = fixture(c.name);
        if (!c.text.empty())
            write(path = dir.path(c.name), c.text);
        ASSERT_TRUE(readsWithOgr(path)) << c.name;
        ForeignTrack track;
        std::string error;
        ASSERT_TRUE(readTrackWithOgr(path, track, error)) << c.name << ": " << error;
        EXPECT_EQ(text(micro(track.points)), text(micro(c.expected))) << c.name;
    }
}

// UTM zone 37N, made by ogr2ogr from two-tracks.gpx: back in WGS 84 within
// a micro-degree of the points it was made from.
TEST(OgrTracks, ProjectedGeoPackageLandsWithinAMicroDegree)
{
    ForeignTrack track;
    std::string error;
    ASSERT_TRUE(readTrackWithOgr(fixture("two-tracks-utm.gpkg"), track, error)) << error;
    const std::vector<DegreePoint>& points = track.points;
    ASSERT_EQ(points.size(), TwoTracks.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].lon, TwoTracks[i].lon, 1e-6) << i;
        EXPECT_NEAR(points[i].lat, TwoTracks[i].lat, 1e-6) << i;
    }
}

// What is read as PLT: a PLT file whatever its name; the GIS formats by name
// or by their first bytes; anything else as it always was.
TEST(OgrTracks, TellsPltFromTheOthersWithoutGdal)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        bool ogr;
    } cases[] = {
        {"a.plt", "<gpx", false},
        {"a.gpx", "OziExplorer Track Point File Version 2.1\r\n", false},
        {"a.txt", "  55.1,  37.2,0\r\n", false},
        {"a.bin", "", false},
        {"a.GPX", "", true},
        {"a.shp", "", true},
        {"track", "\xEF\xBB\xBF  <?xml version=\"1.0\"?><gpx/>", true},
        {"track.dat", "{\"type\": \"FeatureCollection\"}", true},
        {"zipped", "PK\x03\x04", true},
        {"gpkg", std::string("SQLite format 3\0", 16), true},
    };
    for (const auto& c : cases) {
        write(dir.path(c.name), c.text);
        EXPECT_EQ(readsWithOgr(dir.path(c.name)), c.ogr) << c.name;
    }
}

// A file that gives no track is refused before anything is written: the
// input line as for a file that cannot be opened, an alert saying why, exit
// status 1, and an earlier output left as it was.
TEST(OgrTracks, BadInputsFailClearlyAndWriteNothing)
{
    TempDir dir;
    const std::string gpkg = readFile(fixture("two-tracks-utm.gpkg"));
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"empty.gpx", R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"></gpx>)",
         format_texts::NoGpxTrack},
        {"area.kml",
         R"(<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Placemark><Polygon><outerBoundaryIs><LinearRing>)"
         R"(<coordinates>37,55 38,55 38,56 37,55</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>)"
         R"(</Document></kml>)",
         format_texts::NoTrackLine},
        {"no-coordinates.csv", "time,speed\n1,20\n2,30\n", format_texts::NoCsvColumns},
        {"truncated.gpkg", gpkg.substr(0, 4096), format_texts::NotRecognised},
        {"garbage.geojson", "{\"type\": ", format_texts::NotRecognised},
    };
    for (const auto& c : cases) {
        write(dir.path(c.name), c.text);
        const std::string fresh = dir.path(std::string(c.name) + ".new.plt");
        const std::string earlier = dir.path(std::string(c.name) + ".old.plt");
        write(earlier, "earlier");
        for (const std::string& out : {fresh, earlier}) {
            const cli_process::Result r = cli_process::run(dir, {dir.path(c.name), out});
            EXPECT_EQ(r.status, 1) << c.name << r.err;
            EXPECT_TRUE(cli_process::contains(r.err, "input: Не открыт входной файл\nalert: " + std::string(c.why)))
                << c.name << "\n" << r.err;
            EXPECT_TRUE(cli_process::contains(r.err, "summary: failed")) << r.err;
        }
        EXPECT_FALSE(fileExists(fresh)) << c.name;
        EXPECT_EQ(readFile(earlier), "earlier") << c.name;
    }
}

// Each GDAL export read back with GDAL holds the rings of the build,
// position for position, and the GeoJSON export's values.
TEST(OgrExports, ReadBackWithThePltsRings)
{
    TempDir dir;
    const std::string out = dir.path("zones.plt");
    const cli_process::Result r =
        cli_process::run(dir, {"--export", dir.path("z.gpkg"), "--export", dir.path("z.shp"), "--export",
                               dir.path("z.fgb"), cli_process::sample(), out});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"z.gpkg", "z.shp", "z.fgb"})
        EXPECT_TRUE(cli_process::contains(r.err, "export: " + dir.path(name) + "\n")) << r.err;

    // The rings of the same build, made in memory.
    std::string error;
    std::optional<ReadTrack> track = readTrackFile(cli_process::sample(), 0, {}, error);
    ASSERT_TRUE(track) << error;
    const BuiltZones built = build(std::move(*track), BuildParameters{});
    ASSERT_EQ(built.outerPointLines, 149);
    const WrittenZones& zones = built.zones;
    const ExportGeometry expected = exportGeometry(zones);
    ASSERT_EQ(expected.polygons.size(), 1u);
    ASSERT_EQ(expected.polygons.front().size(), 13u); // the exterior and 12 holes

    GDALAllRegister();
    for (const char* name : {"z.gpkg", "z.shp", "z.fgb"}) {
        std::unique_ptr<GDALDataset> data(
            GDALDataset::Open(dir.path(name).c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        ASSERT_TRUE(data) << name;
        ASSERT_EQ(data->GetLayerCount(), 1) << name;
        OGRLayer* layer = data->GetLayer(0);
        ASSERT_TRUE(layer->GetSpatialRef() && layer->GetSpatialRef()->IsGeographic()) << name;
        EXPECT_EQ(layer->GetFeatureCount(), 1) << name;
        std::unique_ptr<OGRFeature> feature(layer->GetNextFeature());
        ASSERT_TRUE(feature) << name;
        const OGRGeometry* geometry = feature->GetGeometryRef();
        ASSERT_TRUE(geometry && wkbFlatten(geometry->getGeometryType()) == wkbPolygon) << name;
        const OGRPolygon& polygon = *geometry->toPolygon();
        ASSERT_EQ(polygon.getNumInteriorRings() + 1, 13) << name;
        for (int ringAt = 0; ringAt < 13; ++ringAt) {
            const OGRLinearRing& ring = *(ringAt == 0 ? polygon.getExteriorRing() : polygon.getInteriorRing(ringAt - 1));
            Ring got;
            for (int i = 0; i < ring.getNumPoints(); ++i)
                got.push_back({static_cast<std::int32_t>(std::lround(ring.getX(i) * 1e6)),
                               static_cast<std::int32_t>(std::lround(ring.getY(i) * 1e6))});
            // A shapefile keeps its own ring order (exteriors clockwise): the
            // same ring, walked the other way from the same first point.
            Ring want = expected.polygons.front()[static_cast<std::size_t>(ringAt)];
            if (std::string(name) == "z.shp")
                std::reverse(want.begin(), want.end());
            EXPECT_TRUE(got == want) << name << " ring " << ringAt;
        }
        EXPECT_STREQ(feature->GetFieldAsString("name"), "Sample route") << name;
        EXPECT_STREQ(feature->GetFieldAsString("source"), "sample.plt") << name;
        EXPECT_EQ(feature->GetFieldAsInteger("resolution"), 30) << name;
        EXPECT_EQ(feature->GetFieldAsInteger("innerZones"), 12) << name;
    }
    // The shapefile's side files beside it, and no temporary left.
    for (const char* side : {"z.shx", "z.dbf", "z.prj", "z.cpg"})
        EXPECT_TRUE(fileExists(dir.path(side))) << side;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        EXPECT_FALSE(cli_process::contains(entry.path().filename().string(), "kordava-tmp")) << entry.path();
}

// GDAL is mapped for a GIS file only; a PLT build stays as it was.
TEST(OgrModule, OnlyTheGisFormatsLoadGdal)
{
    TempDir dir;
    const struct {
        const char* tag;
        std::vector<std::string> args;
        bool gdal;
    } cases[] = {
        {"plt", {cli_process::sample(), dir.path("a.plt")}, false},
        {"gpx", {fixture("two-tracks.gpx"), dir.path("b.plt")}, true},
        {"gpkg-export", {"--export", dir.path("z.gpkg"), cli_process::sample(), dir.path("c.plt")}, true},
    };
    for (const auto& c : cases) {
        const std::string loaded = cli_process::loadedLibraries(dir, c.args, c.tag);
        ASSERT_TRUE(cli_process::contains(loaded, "libc.so")) << c.tag;
        EXPECT_EQ(cli_process::contains(loaded, "libgdal"), c.gdal) << c.tag;
        EXPECT_FALSE(cli_process::contains(loaded, "libQt6")) << c.tag;
    }
}

// A tool installed without the module: PLT builds as ever; a GIS track is an
// input that cannot be read, a GIS export an alert and exit status 1.
TEST(OgrModule, MissingModuleIsSaidNotACrash)
{
    TempDir dir;
    const std::string alone = dir.path("kordava-polygon-cli");
    std::filesystem::copy_file(KORDAVA_CLI_PATH, alone);

    const cli_process::Result gpx = cli_process::run(dir, {fixture("two-tracks.gpx"), dir.path("a.plt")}, "", alone);
    EXPECT_EQ(gpx.status, 1) << gpx.err;
    EXPECT_TRUE(cli_process::contains(gpx.err, std::string("input: Не открыт входной файл\nalert: ") + format_texts::NoModule +
                                                   "the GDAL module cannot be loaded: " +
                                                   dir.path("kordava-polygon-ogr.so")))
        << gpx.err;
    EXPECT_FALSE(fileExists(dir.path("a.plt")));

    const cli_process::Result gpkg =
        cli_process::run(dir, {"--export", dir.path("z.gpkg"), cli_process::sample(), dir.path("b.plt")}, "", alone);
    EXPECT_EQ(gpkg.status, 1) << gpkg.err;
    EXPECT_TRUE(cli_process::contains(gpkg.err, "alert: export: the GDAL module cannot be loaded")) << gpkg.err;
    EXPECT_TRUE(cli_process::contains(gpkg.err, "\nsummary: built;")) << gpkg.err;
    EXPECT_FALSE(fileExists(dir.path("z.gpkg")));
}

// A point off the Earth ends the build as in a PLT file, named by its
// number in the track: a GIS file's lines say nothing about it.
TEST(OgrTracks, PointOffTheEarthIsNamedByItsNumber)
{
    TempDir dir;
    write(dir.path("off.geojson"), R"({"type":"Feature","properties":{},"geometry":{"type":"LineString",)"
                                   R"("coordinates":[[37.1,55.1],[37.2,100],[37.3,55.3]]}})");
    const cli_process::Result r = cli_process::run(dir, {dir.path("off.geojson"), dir.path("o.plt")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "alert: Неверные координаты в записи 2: широта 100.000000\n")) << r.err;
}
