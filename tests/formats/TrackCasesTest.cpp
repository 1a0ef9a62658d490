// Tracks as phones, loggers and GIS programs write them: no point made up of
// an empty element, none dropped unsaid, point features as a track, CSV as
// people write it, and parts far apart said. The fixtures in data/ are in
// each format's own shape: pauses.kml as a phone recorder writes it (empty
// gx:coord at pauses), two-days.kmz holding one KML a day, fixes.geojson
// written by ogr2ogr from two-tracks.gpx's points, null-geometry.shp written
// by ogr2ogr with a feature without geometry.
#include "builder/Texts.h"
#include "builder/TrackInput.h"
#include "formats/FormatTexts.h"
#include "formats/OgrFormats.h"
#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

using namespace testing_support;

namespace {

std::string fixture(const std::string& name)
{
    return std::string(KORDAVA_FORMATS_DATA) + "/" + name;
}

// Points as "lon lat" in micro-degrees, truncated as the build takes them, for readable failures.
std::string text(const std::vector<DegreePoint>& points)
{
    std::string out;
    for (const DegreePoint& p : points)
        out += plt::formatCoordinate(plt::toMicroDegrees(p.lon)) + " " +
               plt::formatCoordinate(plt::toMicroDegrees(p.lat)) + ", ";
    return out;
}

// What a reader should make of a file.
struct Expected {
    std::vector<DegreePoint> points;
    std::vector<std::size_t> partStarts;
    std::int64_t emptyPoints = 0;
    bool separatePoints = false;
};

void expectTrack(const std::string& path, const Expected& want, const std::string& tag)
{
    ForeignTrack track;
    std::string error;
    ASSERT_TRUE(readTrackWithOgr(path, track, error)) << tag << ": " << error;
    EXPECT_EQ(text(track.points), text(want.points)) << tag;
    EXPECT_EQ(track.partStarts, want.partStarts) << tag;
    EXPECT_EQ(track.emptyPoints, want.emptyPoints) << tag;
    EXPECT_EQ(track.separatePoints, want.separatePoints) << tag;
}

const char* const Kml = R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">)";
const char* const Gpx = R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)";

// The points of two-tracks.gpx.
const std::vector<DegreePoint> TwoTracksPoints = {
    {37.600001, 55.750001}, {37.601003, 55.750502}, {37.602005, 55.751004}, {37.603007, 55.751506},
    {37.604009, 55.752008}, {37.603011, 55.752510}, {37.602013, 55.753012},
};

} // namespace

// An empty coordinate element, an empty geometry, a position without both
// coordinates: no point, counted. Before, the KML reader made points at 0,0
// of empty gx:coord elements (a zone to the Gulf of Guinea).
TEST(OgrTrackCases, EmptyPointsAreSkippedAndCountedInEveryFormat)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string text; // empty: a fixture of that name
        Expected want;
    } cases[] = {
        {"pauses.kml",
         "",
         {TwoTracksPoints, {0}, 2}},
        // A gx:Track without times (which stopped the library's reader), an
        // empty LineString, a tuple without latitude.
        {"lines.kml",
         std::string(Kml) + "<Document><Placemark><gx:Track><gx:coord>37.1 55.1 3</gx:coord><gx:coord> </gx:coord>"
                            "</gx:Track></Placemark><Placemark><LineString><coordinates/></LineString></Placemark>"
                            "<Placemark><LineString><coordinates>37.2,55.2 37.25 37.3, 55.3,1</coordinates>"
                            "</LineString></Placemark></Document></kml>",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}, {37.300000, 55.300000}}, {0, 1}, 3}},
        {"empty.geojson",
         R"({"type":"FeatureCollection","features":[)"
         R"({"type":"Feature","properties":{},"geometry":null},)"
         R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[]}},)"
         R"({"type":"Feature","properties":{},"geometry":{"type":"LineString",)"
         R"("coordinates":[[37.1,55.1],[],[null,null],[37.15],[37.2,55.2]]}}]})",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}, 5}},
        {"empty.gpx",
         std::string(Gpx) + R"(<trk><trkseg><trkpt lat="55.1" lon="37.1"/><trkpt lat="55.15"/><trkpt/>)"
                            R"(<trkpt lat="55.2" lon="37.2"/></trkseg></trk></gpx>)",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}, 2}},
        {"empty.csv", "lat,lon\n55.1,37.1\n,\n55.15,\n55.2,37.2\n",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}, 2, true}},
        {"empty-wkt.csv", "id,wkt\n1,\"LINESTRING (37.1 55.1, 37.2 55.2)\"\n2,LINESTRING EMPTY\n3,\n",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}, 2}},
        {"null-geometry.shp",
         "",
         {{{37.600001, 55.750001}, {37.601003, 55.750502}, {37.602005, 55.751004}, {37.603007, 55.751506}}, {0, 2}, 1}},
    };
    for (const auto& c : cases) {
        std::string path = fixture(c.name);
        if (!c.text.empty())
            path = dir.write(c.name, c.text);
        expectTrack(path, c.want, c.name);
    }

    // The build says so in one line, and builds the points the file holds.
    const cli_process::Result r = cli_process::run(dir, {fixture("pauses.kml"), dir.path("pauses.plt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "alert: " + format_texts::emptyPointsSkipped(2) + "\n")) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "; " + texts::trackSize(7, 1) + "; corridor ")) << r.err;
}

// A null height loses no point (the library dropped the whole line), and
// every KML of a KMZ is read (the library read the first).
TEST(OgrTrackCases, NoPartIsDroppedAndTheSummaryCountsPointsAndParts)
{
    TempDir dir;
    const struct {
        const char* name;
        Expected want;
    } cases[] = {
        {"null-height.geojson",
         {{{37.600001, 55.750001},
           {37.601003, 55.750502},
           {37.602005, 55.751004},
           {37.603007, 55.751506},
           {37.604009, 55.752008}},
          {0, 4}}},
        {"two-days.kmz", {TwoTracksPoints, {0, 3}}},
    };
    for (const auto& c : cases) {
        expectTrack(fixture(c.name), c.want, c.name);
        const cli_process::Result r = cli_process::run(dir, {fixture(c.name), dir.path(std::string(c.name) + ".plt")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(cli_process::contains(
            r.err, "; " + texts::trackSize(static_cast<std::int64_t>(c.want.points.size()),
                                           static_cast<std::int64_t>(c.want.partStarts.size())) +
                       "; corridor "))
            << r.err;
    }
}

// Point features and rows are a track in file order, said in an alert; a
// file with lines keeps its lines (a waypoint beside a track is no part of it).
TEST(OgrTrackCases, PointFeaturesAreATrackInFileOrder)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        Expected want;
    } cases[] = {
        {"fixes.geojson", "", {TwoTracksPoints, {0}, 0, true}},
        {"places.kml",
         std::string(Kml) + "<Document><Placemark><Point><coordinates>37.1,55.1,0</coordinates></Point></Placemark>"
                            "<Folder><Placemark><Point><coordinates>-37.2,-55.2</coordinates></Point></Placemark>"
                            "</Folder><Placemark><Point><coordinates/></Point></Placemark></Document></kml>",
         {{{37.100000, 55.100000}, {-37.200000, -55.200000}}, {0}, 1, true}},
        {"waypoints.gpx",
         std::string(Gpx) + R"(<wpt lat="55.1" lon="37.1"/><wpt lat="55.2" lon="37.2"/></gpx>)",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}, 0, true}},
        {"track-and-marks.kml",
         std::string(Kml) + "<Document><Placemark><Point><coordinates>1,1</coordinates></Point></Placemark>"
                            "<Placemark><LineString><coordinates>37.1,55.1 37.2,55.2</coordinates></LineString>"
                            "</Placemark></Document></kml>",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}}},
    };
    for (const auto& c : cases) {
        const std::string path = c.text.empty() ? fixture(c.name) : dir.write(c.name, c.text);
        expectTrack(path, c.want, c.name);
    }
    const cli_process::Result r = cli_process::run(dir, {fixture("fixes.geojson"), dir.path("fixes.plt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, std::string("alert: ") + format_texts::SeparatePoints + "\n")) << r.err;
}

// CSV as loggers and exporters write it: a preamble, hemisphere letters on
// the numbers or in columns of their own (a southern or western track is
// never mirrored), WKT geometries; rows without numbers are counted with
// the first one's line, never dropped unsaid.
TEST(OgrTrackCases, CsvAsPeopleWriteIt)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        Expected want;
        std::int64_t unreadRows = 0, firstUnreadLine = 0;
    } cases[] = {
        {"flight.csv",
         "# Flight log\n# exported 2024-05-04\nTime,Latitude,Longitude,Alt\n1,55.1,37.2,100\n2,55.2,37.3,101\n",
         {{{37.200000, 55.100000}, {37.300000, 55.200000}}, {0}, 0, true}},
        {"letters.csv", "lat,lon\n49.0733336N,125.7648551W\nS33.9,E151.2\n",
         {{{-125.7648551, 49.0733336}, {151.200000, -33.900000}}, {0}, 0, true}},
        {"columns.csv", "Latitude;N/S;Longitude;E/W\n33.9;S;151.2;E\n40,5;N;3,7;W\n",
         {{{151.200000, -33.900000}, {-3.700000, 40.500000}}, {0}, 0, true}},
        {"geometry.csv",
         "id,geometry\n1,\"LINESTRING (37.1 55.1, 37.2 55.2)\"\n2,\"LINESTRING (37.3 55.3, 37.4 55.4)\"\n",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}, {37.300000, 55.300000}, {37.400000, 55.400000}}, {0, 2}}},
        {"bad-rows.csv", "lat,lon\n55.1,37.1\nnan,37\ninf,37\nno fix,37\n,\n55.2,37.2\n",
         {{{37.100000, 55.100000}, {37.200000, 55.200000}}, {0}, 1, true},
         3,
         3},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write(c.name, c.text);
        expectTrack(path, c.want, c.name);
        ForeignTrack track;
        std::string error;
        ASSERT_TRUE(readTrackWithOgr(path, track, error)) << error;
        EXPECT_EQ(track.unreadRows, c.unreadRows) << c.name;
        EXPECT_EQ(track.firstUnreadLine, c.firstUnreadLine) << c.name;
    }
    const cli_process::Result bad = cli_process::run(dir, {dir.path("bad-rows.csv"), dir.path("bad.plt")});
    EXPECT_EQ(bad.status, 0) << bad.err;
    EXPECT_TRUE(cli_process::contains(bad.err, "alert: " + format_texts::csvRowsUnread(3, 3) + "\n")) << bad.err;

    // No coordinates: the columns found are named; no row with numbers: the rows are counted.
    ForeignTrack track;
    std::string error;
    EXPECT_FALSE(readTrackWithOgr(dir.write("log.csv", "time,speed,heading\n1,20,90\n"), track, error));
    EXPECT_EQ(error, format_texts::noCsvColumns("time, speed, heading"));
    EXPECT_FALSE(readTrackWithOgr(dir.write("no-fix.csv", "lat,lon\nno fix,\n55.1,-\n"), track, error));
    EXPECT_EQ(error, format_texts::csvRowsUnread(2, 2));
}

// Parts far apart are still joined in file order, but said; --part builds
// one alone.
TEST(OgrTrackCases, PartsFarApartAreSaidAndOneCanBeBuiltAlone)
{
    TempDir dir;
    // Two tracks a degree of latitude apart (111 km as the build measures).
    const std::string gpx = dir.write(
        "days.gpx", std::string(Gpx) +
                        R"(<trk><trkseg><trkpt lat="55.1" lon="37.1"/><trkpt lat="55.1005" lon="37.1005"/>)"
                        R"(</trkseg></trk>)"
                        R"(<trk><trkseg><trkpt lat="56.1" lon="37.1"/><trkpt lat="56.1005" lon="37.1005"/>)"
                        R"(<trkpt lat="56.101" lon="37.101"/></trkseg></trk></gpx>)");
    const cli_process::Result all = cli_process::run(dir, {gpx, dir.path("all.plt")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(cli_process::contains(all.err, "alert: Разрыв 111 км между частями 1 и 2\n")) << all.err;
    EXPECT_TRUE(cli_process::contains(all.err, "; " + texts::trackSize(5, 2) + "; ")) << all.err;

    // One part alone: its own points, and the file says how many.
    const cli_process::Result second = cli_process::run(dir, {"--part", "2", gpx, dir.path("second.plt")});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_FALSE(cli_process::contains(second.err, "Разрыв")) << second.err;
    EXPECT_TRUE(cli_process::contains(second.err, "; " + texts::trackSize(3, 1) + "; ")) << second.err;
    EXPECT_TRUE(cli_process::contains(readFile(dir.path("second.plt")), "\r\n3\r\n"));

    // A part the file does not have, and a PLT file (one part): refused, nothing written.
    const struct {
        std::string input;
        const char* part;
        std::string why;
    } missing[] = {
        {gpx, "3", texts::partMissing(3, 2)},
        {cli_process::sample(), "2", texts::partMissing(2, 1)},
    };
    for (const auto& m : missing) {
        const cli_process::Result r = cli_process::run(dir, {"--part", m.part, m.input, dir.path("missing.plt")});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(cli_process::contains(r.err, "alert: " + m.why + "\n")) << r.err;
        EXPECT_FALSE(fileExists(dir.path("missing.plt")));
    }

    // Two points of a PLT file as far apart: the same alert; the sample, a
    // real drive, has none.
    const std::string plt = dir.write(
        "lost-fix.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                        "0,2,255,Lost fix,0,0,2,8421376\r\n3\r\n"
                        "  55.100000,  37.100000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n"
                        "  55.100500,  37.100500,0, 0.0,45000.0, 01-Jan-23,00:00:01\r\n"
                        "  56.100500,  37.100500,0, 0.0,45000.0, 01-Jan-23,01:00:00\r\n");
    const cli_process::Result lost = cli_process::run(dir, {plt, dir.path("lost.plt")});
    EXPECT_TRUE(cli_process::contains(lost.err, "alert: Разрыв 111 км между точками 2 и 3\n")) << lost.err;
    const cli_process::Result sample = cli_process::run(dir, {cli_process::sample(), dir.path("sample.plt")});
    EXPECT_FALSE(cli_process::contains(sample.err, "Разрыв")) << sample.err;
    EXPECT_TRUE(cli_process::contains(sample.err, "; " + texts::trackSize(1500, 1) + "; ")) << sample.err;
}

// The counts read as Russian counts them.
TEST(OgrTrackCases, CountsAgreeWithTheirNouns)
{
    const struct {
        std::string got, want;
    } cases[] = {
        {format_texts::emptyPointsSkipped(1), "Пропущена 1 пустая точка"},
        {format_texts::emptyPointsSkipped(3), "Пропущено 3 пустые точки"},
        {format_texts::emptyPointsSkipped(11), "Пропущено 11 пустых точек"},
        {format_texts::emptyPointsSkipped(21), "Пропущена 21 пустая точка"},
        {texts::trackSize(14263, 6), "точек 14263 из 6 частей"},
        {texts::trackSize(5, 1), "точек 5 из 1 части"},
        {texts::trackSize(5, 12), "точек 5 из 12 частей"},
        {texts::partMissing(3, 2), "Части 3 нет: в треке 2 части"},
        {texts::moreGaps(5), "И ещё 5 разрывов"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}
