// The exports read back by real readers: GEOS for WKT and GeoJSON, gpsbabel
// for KML (it reads a polygon's outer boundary as a track), and Qt's XML and
// JSON readers for what those two do not report (KML holes, properties).
// Every ring is compared point for point with the PLT file's zones.
#include "builder/TrackInput.h"
#include "results/WrittenZones.h"
#include "results/ZoneExport.h"
#include "tests/cli/CliProcess.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdarg>
#include <sstream>

using namespace testing_support;
using cli_process::contains;
using cli_process::shellQuote;

namespace {

// Rounding matters: a decimal such as 55.746482 times 1e6 can land just below 55746482, and a
// plain cast would then drop one unit and break the exact comparisons. 180 degrees gives
// 180000000, well inside 32 bits.
std::int32_t micro(double degrees)
{
    return static_cast<std::int32_t>(std::llround(degrees * 1e6));
}

// ---- the PLT side, parsed here on its own ----

struct PltZones {
    // Both members keep the points as the file lists them, a repeated closing point included, so
    // their sizes equal the counts of point lines. The outer ring stays empty when the first point
    // line has code 1.
    Ring outer;
    std::vector<Ring> inner;
};

// Point lines after the six header lines; a line with code 1 starts an inner
// zone, lines before the first of them are the outer zone.
PltZones readPltZones(const std::string& path)
{
    std::istringstream in(readFile(path));
    std::string line;
    PltZones zones;
    for (int i = 0; i < 6; ++i)
        std::getline(in, line);
    while (std::getline(in, line)) {
        double lat = 0, lon = 0;
        int code = 0;
        // The space before each comma in the format matches any run of blanks, none included, and
        // whatever follows the code is ignored. A line that does not parse fails the test here but
        // still adds a point, since EXPECT_EQ does not leave the function.
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf ,%lf ,%d", &lat, &lon, &code), 3) << line;
        // The line with code 1 is itself the first point of the new zone, so the ring is opened
        // before the point is pushed.
        if (code == 1)
            zones.inner.emplace_back();
        (zones.inner.empty() ? zones.outer : zones.inner.back()).push_back({micro(lon), micro(lat)});
    }
    return zones;
}

// A zone as the exports must give it: closed, its first point first, turned
// around when `reverse` (the outer zone, and holes, change direction).
Ring exported(Ring ring, bool reverse)
{
    // A ring that already ends on its first point loses that copy, or the push below would close
    // it twice: five lines A B C D A become A B C D and then A B C D A again. The size check keeps
    // a ring of one point, which equals its own end, from becoming empty; callers must pass at
    // least one point, as the code below uses the first.
    if (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    // Reversing from the second point on keeps the starting point in place: A B C D becomes A D C
    // B, and closing it gives A D C B A.
    if (reverse)
        std::reverse(ring.begin() + 1, ring.end());
    ring.push_back(ring.front());
    return ring;
}

// ---- GEOS ----

struct ReadPolygon {
    std::vector<Ring> rings; // exterior first
    // Runs parallel to rings, index for index. Only the GEOS side fills it; readKml leaves it
    // empty, so the direction of KML rings is checked through the order of their points.
    std::vector<bool> counterClockwise;
};

// A type of "Polygon" with no polygons stands for an empty polygon that was read without trouble.
// A refused text differs from it by a filled error, an empty type and valid left at false.
struct ReadGeometry {
    std::string type;
    std::vector<ReadPolygon> polygons;
    bool valid = false;
    std::string error; // the reader's complaint when it refused the text
};

// GEOS calls this with a printf format and its arguments, hence the C variadic signature. It only
// prints; a test fails through the null geometry that the reader then returns.
void geosMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Holds one GEOS context for the reentrant API, which takes the handle in each call. Results leave
// the class as plain rings, so nothing a caller keeps points into GEOS memory.
class Geos {
public:
    Geos() : h_(GEOS_init_r()) { GEOSContext_setErrorHandler_r(h_, geosMessage); }
    ~Geos() { GEOS_finish_r(h_); }

    ReadGeometry readWkt(const std::string& text)
    {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(h_);
        // The result is null when GEOS refuses the text, and take turns that into an error. The
        // geometry does not depend on the reader, which can therefore be destroyed before the
        // geometry is looked at.
        GEOSGeometry* g = GEOSWKTReader_read_r(h_, reader, text.c_str());
        GEOSWKTReader_destroy_r(h_, reader);
        return take(g, g);
    }

    // A FeatureCollection reads as a collection of its features' geometries.
    ReadGeometry readGeoJson(const std::string& text, int& features)
    {
        GEOSGeoJSONReader* reader = GEOSGeoJSONReader_create_r(h_);
        GEOSGeometry* all = GEOSGeoJSONReader_readGeometry_r(h_, reader, text.c_str());
        GEOSGeoJSONReader_destroy_r(h_, reader);
        // The count is -1 when the text was not read at all, which keeps a refused file apart from
        // a collection with no features.
        features = all ? GEOSGetNumGeometries_r(h_, all) : -1;
        // The single feature's geometry still belongs to the collection, so take gets both: the
        // collection to free and the part to read. With any count but one the part is null and the
        // result is an error, yet the collection is still freed.
        return take(all, all && features == 1 ? GEOSGetGeometryN_r(h_, all, 0) : nullptr);
    }

private:
    // Copies everything out of g before destroying owned. The order is essential: g is either the
    // same object as owned or a part inside it, so it is gone once owned is destroyed. Either
    // pointer may be null.
    ReadGeometry take(GEOSGeometry* owned, const GEOSGeometry* g)
    {
        ReadGeometry r;
        if (!g) {
            r.error = "not read";
        } else {
            // The type's name is the caller's to free.
            char* type = GEOSGeomType_r(h_, g);
            r.type = type ? type : "";
            GEOSFree_r(h_, type);
            // GEOSisValid_r answers 1 for valid, 0 for invalid and 2 when the check itself failed;
            // comparing with 1 counts the last case as not valid.
            r.valid = GEOSisValid_r(h_, g) == 1;
            if (r.type == "Polygon") {
                // An empty polygon adds no entry, so "POLYGON EMPTY" compares equal to an expected
                // list with no polygons.
                if (!GEOSisEmpty_r(h_, g))
                    r.polygons.push_back(polygon(g));
            } else {
                // Other types are walked as collections whose parts are polygons. An empty
                // MultiPolygon has no parts and leaves the list empty.
                for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); ++i)
                    r.polygons.push_back(polygon(GEOSGetGeometryN_r(h_, g, i)));
            }
        }
        if (owned)
            GEOSGeom_destroy_r(h_, owned);
        return r;
    }

    // The ring pointers are borrowed from p and must not be freed. The exterior goes in first and
    // the holes follow in file order, which is what lets the checks treat ring 0 as the exterior.
    ReadPolygon polygon(const GEOSGeometry* p)
    {
        ReadPolygon out;
        add(out, GEOSGetExteriorRing_r(h_, p));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h_, p); ++i)
            add(out, GEOSGetInteriorRingN_r(h_, p, i));
        return out;
    }

    void add(ReadPolygon& out, const GEOSGeometry* ring)
    {
        // The sequence is borrowed from the ring too. GEOS x is the longitude and y the latitude,
        // the same order as in GeoPoint.
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h_, ring);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(h_, seq, &size);
        Ring points;
        for (unsigned i = 0; i < size; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h_, seq, i, &x, &y);
            points.push_back({micro(x), micro(y)});
        }
        // Starts at 0, so a ring whose direction GEOS cannot determine is recorded as not
        // counter-clockwise.
        char ccw = 0;
        GEOSCoordSeq_isCCW_r(h_, seq, &ccw);
        out.rings.push_back(std::move(points));
        out.counterClockwise.push_back(ccw == 1);
    }

    GEOSContextHandle_t h_;
};

// ---- KML ----

// The rings of every Polygon, through Qt's XML reader, namespace checked.
struct KmlRead {
    int placemarks = 0;
    bool multiGeometry = false;
    std::vector<ReadPolygon> polygons;
    // Empty means the file was read as expected. A later problem overwrites an earlier one, so
    // only the last is reported.
    std::string error;
};

KmlRead readKml(const std::string& text)
{
    KmlRead k;
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    // Names of the elements open at the moment, root first. The coordinates branch searches it to
    // learn which kind of boundary it is in, so each start must be matched by one pop.
    std::vector<QString> path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The path is empty only at the root element, so the namespace is checked once, on the
            // root.
            if (path.empty() && xml.namespaceUri() != QStringLiteral("http://www.opengis.net/kml/2.2"))
                k.error = "not the KML 2.2 namespace";
            const QString name = xml.name().toString();
            path.push_back(name);
            if (name == QStringLiteral("Placemark"))
                ++k.placemarks;
            else if (name == QStringLiteral("MultiGeometry"))
                k.multiGeometry = true;
            else if (name == QStringLiteral("Polygon"))
                k.polygons.emplace_back();
            else if (name == QStringLiteral("coordinates")) {
                Ring ring;
                // readElementText reads on through the closing tag of coordinates. The loop
                // therefore never sees that end element, and the branch has to pop the name from
                // the path itself.
                for (const QString& tuple : xml.readElementText().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    // A tuple is longitude, latitude and perhaps an altitude, which is ignored. A
                    // missing part reads as an empty string and becomes 0, which shows up later as
                    // a wrong point and not as a crash.
                    const auto parts = tuple.split(QLatin1Char(','));
                    ring.push_back({micro(parts.value(0).toDouble()), micro(parts.value(1).toDouble())});
                }
                path.pop_back();
                const bool outer = std::find(path.begin(), path.end(), QStringLiteral("outerBoundaryIs")) != path.end();
                // An outer boundary is accepted only while the polygon has no rings, and a hole
                // only once it has one. With no rings yet, outer=true passes and outer=false is an
                // error; after the first ring it is the other way round, so a second outer
                // boundary is refused as well.
                if (k.polygons.empty() || outer != k.polygons.back().rings.empty())
                    k.error = "coordinates outside a polygon's boundaries, or a hole before the outer boundary";
                else
                    k.polygons.back().rings.push_back(std::move(ring));
            }
        } else if (xml.isEndElement()) {
            path.pop_back();
        }
    }
    // Malformed XML also ends the loop, since atEnd turns true on an error. This message replaces
    // any set during the walk, as the structure seen up to then is incomplete.
    if (xml.hasError())
        k.error = xml.errorString().toStdString();
    return k;
}

// The tracks gpsbabel reads from a KML file: one per polygon outer boundary.
std::vector<Ring> gpsbabelTracks(const TempDir& dir, const std::string& kml)
{
    const std::string gpx = dir.path("kml.gpx");
    // The command goes through the shell, so both paths are quoted. A status other than 0 fails
    // the test but does not stop it here, because a function that returns a value cannot use
    // ASSERT.
    EXPECT_EQ(std::system(("gpsbabel -i kml -f " + shellQuote(kml) + " -o gpx -F " + shellQuote(gpx)).c_str()), 0);
    const std::string text = readFile(gpx);
    std::vector<Ring> tracks;
    // Visits each '<' in the GPX text; the final ++p steps past the one just handled, without
    // which find would return the same place forever.
    for (std::size_t p = 0; (p = text.find('<', p)) != std::string::npos; ++p) {
        // The closing bracket is part of the comparison, so "<trkseg>" and "<trkpt ..." do not
        // start a new track.
        if (text.compare(p, 5, "<trk>") == 0)
            tracks.emplace_back();
        // The scan needs lat before lon inside the tag and swaps them on storing, as GeoPoint
        // takes the longitude first. Points before the first track are skipped, as there is no
        // ring to add them to.
        double lat = 0, lon = 0;
        if (text.compare(p, 7, "<trkpt ") == 0 && !tracks.empty() &&
            std::sscanf(text.c_str() + p, "<trkpt lat=\"%lf\" lon=\"%lf\"", &lat, &lon) == 2)
            tracks.back().push_back({micro(lon), micro(lat)});
    }
    return tracks;
}

// The checks compare these texts and not the rings themselves, so a failed EXPECT_EQ prints both
// point lists in degrees. An empty ring gives an empty string.
std::string ringText(const Ring& ring)
{
    std::string s;
    for (const GeoPoint& p : ring)
        s += "(" + plt::formatCoordinate(p.lon) + " " + plt::formatCoordinate(p.lat) + ") ";
    return s;
}

// ---- a written file with inner segments, as the build writes them ----

const std::string Header = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                           "Reserved 3\r\n0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0\r\n1500\r\n";

struct Zone {
    std::vector<std::pair<int, int>> points; // east, north in micro-degrees from the base
};

// Around longitude 0 and in the south, so that minus signs of values between
// -1 and 0 degrees go through every format.
constexpr std::int32_t BaseLon = -4000, BaseLat = -33010000;

// Outer points are written with 0 in both last arguments; the first point of each inner zone gets
// 1 in both, and that mark alone separates one inner zone from the next. Latitude goes first
// although the pairs are east, north: {0, 10000} becomes latitude -33000000 and longitude -4000 in
// micro-degrees.
std::string writtenFile(const std::vector<Zone>& outer, const std::vector<Zone>& inner)
{
    std::string text = Header;
    for (const Zone& z : outer)
        for (auto [e, n] : z.points)
            text += plt::formatPointLine(BaseLat + n, BaseLon + e, 0, 0);
    for (const Zone& z : inner)
        for (std::size_t i = 0; i < z.points.size(); ++i)
            text += plt::formatPointLine(BaseLat + z.points[i].second, BaseLon + z.points[i].first, i == 0,
                                         i == 0);
    return text;
}

// Clockwise, as the outer walk goes: north edge east, east edge south, ...
const Zone OuterSquare{{{0, 10000}, {5000, 10000}, {10000, 10000}, {10000, 5000}, {10000, 0}, {5000, 0}, {0, 0},
                        {0, 5000}}};
// Counter-clockwise, as the inner walk goes; the third one comes closed.
const Zone HoleA{{{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}}};
// Its third point repeats the first, so its three lines enclose no area. Tests expect it to be
// left out of the geometry but still counted in the properties.
const Zone HoleLine{{{6000, 6000}, {7000, 6000}, {6000, 6000}}}; // two distinct points
const Zone HoleC{{{6000, 2000}, {8000, 2000}, {8000, 4000}, {6000, 4000}, {6000, 2000}}};

ExportInfo info()
{
    ExportInfo i;
    // The quotes need escaping in JSON, the ampersand and angle bracket in XML, and the Cyrillic
    // letters must come through as UTF-8. innerFilter is not set below, and the GeoJSON test
    // expects null for it.
    i.name = "Маршрут \"север\" & <юг>";
    i.source = "track.plt";
    i.resolution = 30;
    i.bandWidth = 20;
    i.permittedDeviationMetres = 33;
    i.outerFilter = 2;
    i.earthCurvature = true;
    return i;
}

// These are paths of the files, not their contents.
struct Exported {
    std::string geojson, kml, wkt;
};

// The file names are fixed, so a second call in the same directory replaces the first set. Check
// one set before writing the next.
Exported writeAll(const TempDir& dir, const WrittenZones& zones, const ExportGeometry& g)
{
    Exported e{dir.path("z.geojson"), dir.path("z.kml"), dir.path("z.wkt")};
    dir.write("z.geojson", formatExport(ExportFormat::GeoJson, g, info(), zones));
    dir.write("z.kml", formatExport(ExportFormat::Kml, g, info(), zones));
    dir.write("z.wkt", formatExport(ExportFormat::Wkt, g, info(), zones));
    return e;
}

// Checks all three files against the expected polygons (exterior first).
void expectExports(const TempDir& dir, const Exported& files, const std::string& type,
                   const std::vector<std::vector<Ring>>& expected)
{
    Geos geos;
    int features = 0;
    const ReadGeometry fromJson = geos.readGeoJson(readFile(files.geojson), features);
    const ReadGeometry fromWkt = geos.readWkt(readFile(files.wkt));
    // A refused GeoJSON gives -1 here, so this fails along with the error check in the loop.
    EXPECT_EQ(features, 1);
    for (const ReadGeometry* read : {&fromJson, &fromWkt}) {
        const char* which = read == &fromJson ? "GeoJSON" : "WKT";
        // ASSERT leaves only this function; the calling test goes on. It is used where the code
        // after it would index into lists of the wrong size.
        ASSERT_EQ(read->error, "") << which;
        EXPECT_EQ(read->type, type) << which;
        EXPECT_TRUE(read->valid) << which;
        ASSERT_EQ(read->polygons.size(), expected.size()) << which;
        for (std::size_t p = 0; p < expected.size(); ++p) {
            ASSERT_EQ(read->polygons[p].rings.size(), expected[p].size()) << which << " polygon " << p;
            for (std::size_t r = 0; r < expected[p].size(); ++r) {
                EXPECT_EQ(ringText(read->polygons[p].rings[r]), ringText(expected[p][r]))
                    << which << " polygon " << p << " ring " << r;
                // The right-hand rule: exterior counter-clockwise, holes clockwise.
                EXPECT_EQ(read->polygons[p].counterClockwise[r], r == 0) << which << " polygon " << p << " ring " << r;
            }
        }
    }

    const KmlRead kml = readKml(readFile(files.kml));
    EXPECT_EQ(kml.error, "");
    EXPECT_EQ(kml.placemarks, 1);
    // MultiGeometry must be present exactly when the type is MultiPolygon, even if there are no
    // polygons to put in it.
    EXPECT_EQ(kml.multiGeometry, type == "MultiPolygon");
    ASSERT_EQ(kml.polygons.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        ASSERT_EQ(kml.polygons[p].rings.size(), expected[p].size()) << "KML polygon " << p;
        for (std::size_t r = 0; r < expected[p].size(); ++r)
            EXPECT_EQ(ringText(kml.polygons[p].rings[r]), ringText(expected[p][r])) << "KML polygon " << p;
    }
    // gpsbabel reads a lone polygon's outer boundary (not a MultiGeometry).
    if (type == "Polygon") {
        const std::vector<Ring> tracks = gpsbabelTracks(dir, files.kml);
        // For a Polygon the expected list holds one entry or none, so an empty polygon must give
        // gpsbabel no track at all.
        ASSERT_EQ(tracks.size(), expected.size());
        if (!expected.empty()) {
            EXPECT_EQ(ringText(tracks[0]), ringText(expected[0][0]));
        }
    }
}

// Broken or unexpected JSON does not crash the caller: each missing step yields an undefined value
// and then an empty object, so the later property checks fail one by one.
QJsonObject geoJsonProperties(const std::string& path)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(path)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    EXPECT_EQ(root.value("type").toString(), "FeatureCollection");
    const QJsonObject feature = root.value("features").toArray().at(0).toObject();
    EXPECT_EQ(feature.value("type").toString(), "Feature");
    return feature.value("properties").toObject();
}

} // namespace

TEST(Export, FormatByExtension)
{
    // Case is ignored and only an extension of the last path part counts: "wkt" has no dot, and in
    // "dir.wkt/file" the dot belongs to the directory.
    EXPECT_EQ(exportFormatFor("a.geojson"), ExportFormat::GeoJson);
    EXPECT_EQ(exportFormatFor("dir.x/A.KML"), ExportFormat::Kml);
    EXPECT_EQ(exportFormatFor("a.Wkt"), ExportFormat::Wkt);
    for (const char* bad : {"a.json", "a.kmz", "wkt", "dir.wkt/file", "a.wkt.txt", ""})
        EXPECT_FALSE(exportFormatFor(bad)) << bad;
}

TEST(Export, WrittenPointLinesParseExactly)
{
    // The lines hold latitude first while GeoPoint holds longitude first. The line with -0.000123
    // must give -123: its whole-degree part is zero, so the sign has to be taken from the text and
    // not from that number.
    const struct {
        const char* line;
        bool ok;
        GeoPoint point;
        int code;
    } cases[] = {
        {"  55.746482,  37.604555,0, 0", true, {37604555, 55746482}, 0},
        {"  -0.000123,  -1.000000,1, 1", true, {-1000000, -123}, 1},
        {"  -33.000001,  -179.999999,0, 0", true, {-179999999, -33000001}, 0},
        {"  0.000000,  0.000000,0, 0", true, {0, 0}, 0},
        {"  55.74648,  37.604555,0, 0", false, {}, 0},   // five decimals
        {"55.746482,  37.604555,0, 0", false, {}, 0},    // not the written layout
        {"  55.746482,  37.604555,0, 0 x", false, {}, 0}, // trailing text
    };
    for (const auto& c : cases) {
        GeoPoint p;
        int code = -1;
        EXPECT_EQ(parseWrittenPointLine(c.line, p, code), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(p, c.point) << c.line;
            EXPECT_EQ(code, c.code) << c.line;
        }
    }
}

// The file is read from its end: a header line that the build split and
// rejoined does not shift the zones.
TEST(Export, ZonesAreReadFromTheFileTail)
{
    TempDir dir;
    // This header has five lines where the usual one has six. Skipping six lines from the top
    // would swallow the first point of the outer zone, while counting back from the end finds it.
    const std::string longHeader = std::string(300, 'x') + "\r\nWGS 84\r\nAltitude is in Feet\r\n" +
                                   "0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0\r\n12\r\n";
    std::string text = writtenFile({OuterSquare}, {HoleA, HoleC});
    text = longHeader + text.substr(Header.size());
    const std::string path = dir.write("z.plt", text);
    WrittenZones zones;
    std::string error;
    // 17 is all the point lines, 8 + 4 + 5, and 8 is how many of them belong to the outer zone.
    ASSERT_TRUE(readWrittenZones(path, 17, 8, true, zones, error)) << error;
    EXPECT_EQ(zones.outer.size(), 8u);
    ASSERT_EQ(zones.inner.size(), 2u);
    EXPECT_EQ(zones.inner[0].size(), 4u);
    // The closing point stays in the zone as read; exportGeometry is what avoids writing it twice.
    EXPECT_EQ(zones.inner[1].size(), 5u);
    EXPECT_EQ(zones.outer[0], (GeoPoint{BaseLon, BaseLat + 10000}));

    EXPECT_FALSE(readWrittenZones(path, 40, 8, true, zones, error)); // more lines than the file has
    EXPECT_TRUE(contains(error, "fewer point lines")) << error;
}

TEST(Export, OuterZoneWithHolesReadsBackInEveryFormat)
{
    TempDir dir;
    const std::string plt = dir.write("z.plt", writtenFile({OuterSquare}, {HoleA, HoleLine, HoleC}));
    WrittenZones zones;
    std::string error;
    // 8 + 4 + 3 + 5 = 20 point lines, the three of the zone that is left out included.
    ASSERT_TRUE(readWrittenZones(plt, 20, 8, true, zones, error)) << error;
    const ExportGeometry g = exportGeometry(zones);
    EXPECT_FALSE(g.multi);
    ASSERT_EQ(g.leftOut.size(), 1u);
    EXPECT_EQ(g.leftOut[0], "inner zone 2 has 2 distinct points, left out");
    // 9 + 5 + 5 positions: every ring closed, the closed one not twice.
    EXPECT_EQ(g.vertices(), 19);

    const PltZones written = readPltZones(plt);
    ASSERT_EQ(written.inner.size(), 3u);
    // Zone index 1 is the one left out. All rings are turned: the PLT walks the outer zone
    // clockwise and the inner ones counter-clockwise, the opposite of what an exterior and its
    // holes need.
    expectExports(dir, writeAll(dir, zones, g), "Polygon",
                  {{exported(written.outer, true), exported(written.inner[0], true),
                    exported(written.inner[2], true)}});

    // Properties count the PLT's lines, the left-out zone included.
    const QJsonObject props = geoJsonProperties(dir.path("z.geojson"));
    EXPECT_EQ(props.value("name").toString().toStdString(), info().name);
    EXPECT_EQ(props.value("source").toString(), "track.plt");
    EXPECT_EQ(props.value("resolution").toInt(), 30);
    EXPECT_EQ(props.value("bandWidth").toInt(), 20);
    EXPECT_EQ(props.value("permittedDeviationMetres").toInt(), 33);
    EXPECT_EQ(props.value("outerFilter").toInt(), 2);
    EXPECT_TRUE(props.value("innerFilter").isNull());
    EXPECT_EQ(props.value("outerZonePoints").toInt(), 8);
    EXPECT_EQ(props.value("innerZones").toInt(), 3);
    // The counts are raw lines, so the last zone gives 5 with its closing point, although it has
    // four distinct corners.
    EXPECT_EQ(props.value("innerZonePoints").toArray(), (QJsonArray{4, 3, 5}));
    EXPECT_EQ(props.value("pointLines").toInt(), 20);
}

TEST(Export, WithoutOuterZoneTheInnerZonesAreAMultiPolygon)
{
    TempDir dir;
    const std::string plt = dir.write("z.plt", writtenFile({}, {HoleA, HoleLine, HoleC}));
    WrittenZones zones;
    std::string error;
    // 4 + 3 + 5 = 12 lines, with no outer lines and the outer zone marked as not built.
    ASSERT_TRUE(readWrittenZones(plt, 12, 0, false, zones, error)) << error;
    const ExportGeometry g = exportGeometry(zones);
    EXPECT_TRUE(g.multi);
    EXPECT_EQ(g.leftOut.size(), 1u);
    const PltZones written = readPltZones(plt);
    // Each zone is a polygon of its own: counter-clockwise already, not turned.
    expectExports(dir, writeAll(dir, zones, g), "MultiPolygon",
                  {{exported(written.inner[0], false)}, {exported(written.inner[2], false)}});

    // No zones at all: an empty geometry, still a file every reader takes.
    const ExportGeometry none = exportGeometry(WrittenZones{});
    EXPECT_TRUE(none.multi);
    expectExports(dir, writeAll(dir, WrittenZones{}, none), "MultiPolygon", {});
}

TEST(Export, OuterZoneLeftOutTakesItsHolesAlong)
{
    TempDir dir;
    // Three lines but only two distinct points, since the first is repeated.
    const Zone dot{{{0, 0}, {0, 0}, {10, 0}}};
    const std::string plt = dir.write("z.plt", writtenFile({dot}, {HoleA}));
    WrittenZones zones;
    std::string error;
    ASSERT_TRUE(readWrittenZones(plt, 7, 3, true, zones, error)) << error;
    const ExportGeometry g = exportGeometry(zones);
    ASSERT_EQ(g.leftOut.size(), 1u);
    EXPECT_EQ(g.leftOut[0], "outer zone has 2 distinct points, left out with the 1 inner zone inside it");
    // The type stays Polygon because the outer zone was built, even though nothing of it can be
    // drawn. The inner zone has enough points of its own but cannot be a hole without an exterior.
    EXPECT_EQ(formatExport(ExportFormat::Wkt, g, info(), zones), "POLYGON EMPTY\n");
    expectExports(dir, writeAll(dir, zones, g), "Polygon", {});
}

TEST(Export, TrackNameIsTakenFromLineFiveInUtf8)
{
    TempDir dir;
    const std::string rest = "1\r\n  55.000000,  37.000000,0, 0\r\n";
    // The name is the fourth field of the line, trimmed of blanks. The Windows-1251 literal is
    // split before its 5 because a hex escape takes all hex digits that follow, so "\xb95" would
    // be read as one character.
    const struct {
        std::string line5;
        std::string name;
    } cases[] = {
        {"0,2,255,Sample route,0,0,2,8421376", "Sample route"},
        {"0,2,255,  Путь  ,0", "Путь"},                              // UTF-8 kept
        {"0,2,255,\xcf\xf3\xf2\xfc \xb9" "5,0,0", "Путь №5"},         // Windows-1251
        {"0,2,255", ""},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("t.plt", "a\r\nb\r\nc\r\nd\r\n" + c.line5 + "\r\n" + rest);
        EXPECT_EQ(readTrackName(path), c.name) << c.line5;
    }
    EXPECT_EQ(readTrackName(dir.path("missing.plt")), "");
}

// A track file named in Windows-1251 (copied from a Windows machine): the
// exports name it in UTF-8, which JSON and XML readers take.
TEST(Export, AFileNameInWindows1251IsNamedInUtf8)
{
    TempDir dir;
    const std::string track = dir.path("tr\xe5k.plt"); // "trеk", its е in Windows-1251
    ASSERT_TRUE(std::filesystem::copy_file(cli_process::sample(), track));
    const auto r = cli_process::run(dir, {track, dir.path("o.plt"), "--export", dir.path("o.geojson"), "--export",
                                          dir.path("o.kml")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(readFile(dir.path("o.geojson")), "\"source\": \"trеk.plt\""));
    EXPECT_TRUE(contains(readFile(dir.path("o.kml")), "trеk.plt"));
    QJsonParseError error{};
    // Only the error is of interest. Qt refuses JSON that is not valid UTF-8, so a raw
    // Windows-1251 byte in the name would show here.
    QJsonDocument::fromJson(QByteArray::fromStdString(readFile(dir.path("o.geojson"))), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
}

// The whole road: the sample built with every export, each read back and
// compared with the zones of the PLT file the same run wrote.
TEST(Export, SampleExportsMatchThePltFile)
{
    ASSERT_EQ(std::system("command -v gpsbabel >/dev/null 2>&1"), 0) << "gpsbabel is not installed (tools/deps.sh)";
    TempDir dir;
    // Both passes write to the same paths, so each one is checked in full before the next run
    // replaces its files.
    for (const bool outer : {true, false}) {
        const std::string plt = dir.path("out.plt");
        const Exported files{dir.path("s.geojson"), dir.path("s.kml"), dir.path("s.wkt")};
        std::vector<std::string> args = {"--export", files.geojson, "--export", files.kml, "--export", files.wkt};
        if (!outer)
            args.push_back("--no-outer");
        args.insert(args.end(), {cli_process::sample(), plt});
        const cli_process::Result r = cli_process::run(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& f : {files.geojson, files.kml, files.wkt})
            EXPECT_TRUE(contains(r.err, "export: " + f + "\n")) << r.err;

        const PltZones written = readPltZones(plt);
        std::vector<std::vector<Ring>> expected;
        if (outer) {
            ASSERT_GT(written.outer.size(), 10u);
            // The first pass has one polygon whose later rings are the inner zones as holes.
            // Without the outer zone each inner zone is a polygon of its own and keeps its
            // direction.
            expected.push_back({exported(written.outer, true)});
            for (const Ring& zone : written.inner)
                expected.back().push_back(exported(zone, true));
        } else {
            EXPECT_TRUE(written.outer.empty());
            for (const Ring& zone : written.inner)
                expected.push_back({exported(zone, false)});
        }
        expectExports(dir, files, outer ? "Polygon" : "MultiPolygon", expected);

        const QJsonObject props = geoJsonProperties(files.geojson);
        EXPECT_EQ(props.value("name").toString(), "Sample route");
        EXPECT_EQ(props.value("source").toString(), "sample.plt");
        EXPECT_EQ(props.value("outerZonePoints").toInt(), static_cast<int>(written.outer.size()));
        EXPECT_EQ(props.value("innerZones").toInt(), static_cast<int>(written.inner.size()));
        long long lines = static_cast<long long>(written.outer.size());
        for (const Ring& zone : written.inner)
            lines += static_cast<long long>(zone.size());
        EXPECT_EQ(props.value("pointLines").toInteger(), lines);
        EXPECT_TRUE(contains(r.err, "point lines in all " + std::to_string(lines) + ",")) << r.err;
    }
}

TEST(Export, MaxVerticesAlertsWithoutChangingTheExitStatus)
{
    TempDir dir;
    const std::string wkt = dir.path("s.wkt");
    ASSERT_EQ(cli_process::run(dir, {"--export", wkt, cli_process::sample(), dir.path("o.plt")}).status, 0);
    Geos geos;
    // Counted from the written WKT, so the closing position of each ring is included, and the
    // limit has to count the same way for the numbers to match.
    std::int64_t vertices = 0;
    for (const ReadPolygon& p : geos.readWkt(readFile(wkt)).polygons)
        for (const Ring& ring : p.rings)
            vertices += static_cast<std::int64_t>(ring.size());
    ASSERT_GT(vertices, 10);

    const std::string over = "alert: export: " + std::to_string(vertices) + " vertices, more than --max-vertices ";
    // The limit itself is allowed: with 100 vertices a limit of 99 must alert and a limit of 100
    // must stay silent. The comparison below checks both the presence and the absence of the line.
    for (const std::int64_t limit : {vertices - 1, vertices}) {
        const cli_process::Result r = cli_process::run(
            dir, {"--max-vertices", std::to_string(limit), "--export", wkt, cli_process::sample(), dir.path("o.plt")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contains(r.err, over + std::to_string(limit) + "\n"), limit < vertices) << r.err;
    }
}

TEST(Export, UsageErrorsAndUnwritableFiles)
{
    TempDir dir;
    const std::string in = cli_process::sample(), out = dir.path("o.plt");
    // Wrong usage ends with status 2 and the usage text, unlike the status 1 of a run that fails
    // at its work. The last row gives an export the same path as the output file.
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } usage[] = {
        {{"--export", "z.gpx", in, out}, "--export: unknown format of 'z.gpx'"},
        {{"--export", "z", in, out}, "--export: unknown format"},
        {{"--export"}, "--export: missing file name"},
        {{"--max-vertices", "100", in, out}, "--max-vertices goes with --export"},
        {{"--max-vertices", "0", "--export", "z.wkt", in, out}, "--max-vertices: expected a whole number from 1"},
        {{"--preview", "p.jpg", in, out}, "--preview: the picture is written as PNG"},
        {{"--export", dir.path("o.kml"), in, dir.path("o.kml")}, "would overwrite the output file"},
    };
    for (const auto& c : usage) {
        const cli_process::Result r = cli_process::run(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.mention;
        EXPECT_TRUE(contains(r.err, c.mention)) << r.err;
        EXPECT_TRUE(contains(r.err, "usage:")) << r.err;
    }

    // A file that cannot be written: said, and exit status 1; the PLT stands.
    const cli_process::Result r = cli_process::run(dir, {"--export", dir.path("no/such/dir/z.wkt"), "--export",
                                                         dir.path("z.kml"), in, out});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "alert: export: cannot write " + dir.path("no/such/dir/z.wkt") + ": Запись: нет такой папки\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "export: " + dir.path("z.kml") + "\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "summary: built; outer zone ")) << r.err;

    // A build that fails writes no export.
    const cli_process::Result failed =
        cli_process::run(dir, {"--export", dir.path("f.wkt"), dir.path("missing.plt"), dir.path("f.plt")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(contains(failed.err, "alert: no export or preview: the build did not complete\n")) << failed.err;
    EXPECT_FALSE(fileExists(dir.path("f.wkt")));
}

// ---- zones across the antimeridian ----

namespace {

// Twice the area the rings enclose: exteriors count, holes take away.
double twiceNetArea(const std::vector<Ring>& rings)
{
    // The shoelace sum: counter-clockwise rings add and clockwise ones subtract, so holes need no
    // special case, but exteriors must be counter-clockwise. Rings must come closed, as the last
    // side is not added here. A unit square gives 2.
    double sum = 0;
    for (const Ring& ring : rings)
        for (std::size_t i = 0; i + 1 < ring.size(); ++i)
            sum += (static_cast<double>(ring[i].lon) * ring[i + 1].lat - static_cast<double>(ring[i + 1].lon) * ring[i].lat) / 1e12;
    return sum;
}

// Pairs are longitude first, unlike the latitude-first order of the PLT lines.
Ring degrees(const std::vector<std::pair<double, double>>& lonLat)
{
    Ring ring;
    for (const auto& [lon, lat] : lonLat)
        ring.push_back({micro(lon), micro(lat)});
    return ring;
}

} // namespace

// Zones written on -180..180 jump across the antimeridian. Every export cuts
// them along it, as RFC 7946 asks, into polygons that each lie on one side:
// a hole across the cut opens both halves into one ring each, a hole on one
// side stays a hole of that side's half.
TEST(Export, ZonesAcrossTheAntimeridianAreCutAlongIt)
{
    // A square from 179 E to 179 W, 2 degrees high, walked clockwise.
    const Ring outer = degrees({{179, 2}, {-179, 2}, {-179, 0}, {179, 0}});
    // Each half is 1 by 2 degrees, an area of 2. The hole across takes 0.5 by 1 from both, leaving
    // 1.5 each; being open at the cut it adds no ring. The other hole takes 0.4 by 1 from the west
    // half only, leaving 1.6 and 2.0, and remains a second ring there.
    const struct {
        const char* name;
        Ring hole; // counter-clockwise, as the inner walk goes
        std::size_t westRings, eastRings;
        double westArea, eastArea; // square degrees
    } cases[] = {
        {"hole across", degrees({{179.5, 0.5}, {-179.5, 0.5}, {-179.5, 1.5}, {179.5, 1.5}}), 1, 1, 1.5, 1.5},
        {"hole in the west", degrees({{179.2, 0.5}, {179.6, 0.5}, {179.6, 1.5}, {179.2, 1.5}}), 2, 1, 1.6, 2.0},
    };
    for (const auto& c : cases) {
        WrittenZones zones;
        zones.outerBuilt = true;
        zones.outer = outer;
        zones.inner = {c.hole};
        const ExportGeometry g = exportGeometry(zones);
        // An outer zone alone does not decide the type: the cut makes two polygons of it, so the
        // result is multi.
        EXPECT_TRUE(g.multi) << c.name;
        TempDir dir;
        const Exported files = writeAll(dir, zones, g);
        Geos geos;
        int features = 0;
        for (const ReadGeometry& read :
             {geos.readGeoJson(readFile(files.geojson), features), geos.readWkt(readFile(files.wkt))}) {
            ASSERT_EQ(read.error, "") << c.name;
            EXPECT_EQ(read.type, "MultiPolygon") << c.name;
            EXPECT_TRUE(read.valid) << c.name;
            ASSERT_EQ(read.polygons.size(), 2u) << c.name;
            // The order is part of the check: first the half that ends at 180, then the one that
            // starts at -180.
            const ReadPolygon& west = read.polygons[0];
            const ReadPolygon& east = read.polygons[1];
            ASSERT_EQ(west.rings.size(), c.westRings) << c.name;
            ASSERT_EQ(east.rings.size(), c.eastRings) << c.name;
            EXPECT_NEAR(twiceNetArea(west.rings) / 2, c.westArea, 1e-9) << c.name;
            // The east half: its longitudes taken a turn on, as the area needs one plane.
            std::vector<Ring> eastRings = east.rings;
            for (Ring& ring : eastRings)
                for (GeoPoint& p : ring)
                    p.lon += 360000000;
            EXPECT_NEAR(twiceNetArea(eastRings) / 2, c.eastArea, 1e-9) << c.name;
            // Points on the cut must carry the sign of their own half, 180 here and -180 in the
            // other. A wrong sign would stretch the ring round the globe, and these ranges reject
            // it.
            for (const Ring& ring : west.rings)
                for (const GeoPoint& p : ring)
                    EXPECT_TRUE(p.lon >= 179000000 && p.lon <= 180000000) << c.name << " " << ringText(ring);
            for (const Ring& ring : east.rings)
                for (const GeoPoint& p : ring)
                    EXPECT_TRUE(p.lon >= -180000000 && p.lon <= -179000000) << c.name << " " << ringText(ring);
            for (std::size_t r = 0; r < west.rings.size(); ++r)
                EXPECT_EQ(west.counterClockwise[r], r == 0) << c.name;
        }
        const KmlRead kml = readKml(readFile(files.kml));
        EXPECT_EQ(kml.error, "");
        EXPECT_TRUE(kml.multiGeometry);
        ASSERT_EQ(kml.polygons.size(), 2u);
        EXPECT_EQ(kml.polygons[0].rings.size(), c.westRings);
    }
}

// A closed route round a block that the antimeridian cuts: the build takes
// the short way, and the exports, the preview and the corridor all see the
// band it drew, not one round the latitude circle.
TEST(Export, LoopRoundTheAntimeridianBuildsAndExports)
{
    TempDir dir;
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                       "0,2,255,Loop,0,0,2,8421376\r\n4\r\n";
    // The corners are 0.06 degrees apart across the antimeridian, while a plain difference of the
    // longitudes would give 359.94. The option --close joins the last corner to the first, which
    // crosses it a second time.
    for (const char* line : {"  60.000000,  179.970000,0", "  60.000000,  -179.970000,0", "  60.020000,  -179.970000,0",
                             "  60.020000,  179.970000,0"})
        text += std::string(line) + ", 0.0,45000.0, 01-Jan-23,00:00:00\r\n";
    const std::string in = dir.write("loop.plt", text);
    const std::string plt = dir.path("out.plt"), geojson = dir.path("l.geojson"), wkt = dir.path("l.wkt");
    const cli_process::Result r = cli_process::run(
        dir, {"--close", "--export", geojson, "--export", wkt, "--preview", dir.path("l.png"), in, plt});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "inner zones 1,")) << r.err;
    double nearest = 0, farthest = 0, permitted = 0;
    // The scan starts at this text because sscanf matches only from the beginning of what it is
    // given.
    const auto at = r.err.find("; corridor ");
    ASSERT_NE(at, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, "; corridor %lf to %lf m from the track, permitted deviation %lf m",
                          &nearest, &farthest, &permitted),
              3)
        << r.err;
    // These are loose bounds around the permitted deviation. A band that went the long way round
    // would lie far from the track and break the upper one.
    EXPECT_GT(nearest, permitted / 2) << r.err;
    EXPECT_LT(farthest, permitted * 2) << r.err;

    const PltZones written = readPltZones(plt);
    ASSERT_EQ(written.inner.size(), 1u);
    Geos geos;
    int features = 0;
    for (const ReadGeometry& read : {geos.readGeoJson(readFile(geojson), features), geos.readWkt(readFile(wkt))}) {
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.type, "MultiPolygon");
        EXPECT_TRUE(read.valid);
        // The band's exterior and its single inner zone both cross the antimeridian, so the cut
        // leaves two polygons.
        ASSERT_EQ(read.polygons.size(), 2u);
        for (const ReadPolygon& polygon : read.polygons)
            for (const Ring& ring : polygon.rings)
                for (const GeoPoint& p : ring)
                    EXPECT_GE(std::abs(p.lon), 179900000) << ringText(ring);
    }
}
