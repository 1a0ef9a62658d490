// GDAL does only what we ask of it: a track file is read by the drivers of
// the formats we read and no other, from the disk alone, within bounds that
// its message names. The hostile files are made here: a GDAL virtual file
// (VRT) under a track's name that reads another file, local or over the
// network; a KMZ that unpacks far beyond its size; names of GDAL's own file
// systems.
#include "formats/FormatTexts.h"
#include "formats/OgrFormats.h"
#include "formats/OgrModule.h"
#include "formats/OgrTrackRead.h"
#include "tests/support/TestSupport.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

using namespace testing_support;

namespace {

std::string fixture(const std::string& name)
{
    return std::string(KORDAVA_FORMATS_DATA) + "/" + name;
}

// A local HTTP server that never answers: a connection to it is counted,
// and a reader that waits on it would wait for ever.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no local socket");
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~SilentServer() { ::close(fd_); }
    const std::string& url() const { return url_; }
    bool connected() const
    {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    std::string url_;
};

std::string vrt(const std::string& source)
{
    return "<OGRVRTDataSource><OGRVRTLayer name=\"t\"><SrcDataSource>" + source +
           "</SrcDataSource><SrcLayer>tracks</SrcLayer></OGRVRTLayer></OGRVRTDataSource>";
}

bool read(const std::string& path, std::string& error)
{
    ForeignTrack track;
    return readTrackWithOgr(path, track, error);
}

} // namespace

// A VRT under a track's name once built zones from the file it named, or
// fetched it from the network; GDAL's own names were opened as asked.
TEST(OgrConfined, OnlyOurFormatsAndOnlyFilesOnTheDisk)
{
    TempDir dir;
    SilentServer server;
    const struct {
        const char* what;
        std::string path;
        std::string error; // how the alert begins
    } cases[] = {
        {"VRT of a local file", dir.write("local.gpx", vrt(fixture("two-tracks.gpx"))), format_texts::NotRecognised},
        {"VRT of a URL", dir.write("remote.gpx", vrt("/vsicurl/" + server.url() + "/t.gpx")),
         format_texts::NotRecognised},
        {"VRT named .vrt", dir.write("plain.vrt", vrt(fixture("two-tracks.gpx"))), format_texts::NotRecognised},
        {"a URL through /vsicurl/", "/vsicurl/" + server.url() + "/t.geojson", format_texts::GdalPath},
        {"a ZIP member through /vsizip/", "/vsizip/" + dir.path("any.zip") + "/t.gpx", format_texts::GdalPath},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(read(c.path, error)) << c.what;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }
    // The module switched GDAL's network access off for the whole process.
    VSIStatBufL info {};
    EXPECT_NE(VSIStatL(("/vsicurl/" + server.url() + "/t.geojson").c_str(), &info), 0);
    EXPECT_FALSE(server.connected());

    // A name that looks like a prefix of GDAL's is a file's name like any other.
    const std::string prefixed = dir.write("GPX:track.csv", "lat,lon\n55.5,37.5\n");
    ForeignTrack track;
    std::string error;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.dir());
    EXPECT_TRUE(readTrackWithOgr("GPX:track.csv", track, error)) << error;
    std::filesystem::current_path(before);
    EXPECT_EQ(track.points.size(), 1u);
}

// What reading may take is bounded before GDAL holds it, and the message
// names the bound.
TEST(OgrConfined, KmzBombAndHugeKmlAreRefusedByTheirSize)
{
    TempDir dir;
    // A KMZ whose KML unpacks to just past the bound: some 260 KB on the disk.
    const std::string bomb = dir.path("bomb.kmz");
    {
        VSILFILE* member = VSIFOpenL(("/vsizip/" + bomb + "/doc.kml").c_str(), "wb");
        ASSERT_NE(member, nullptr);
        const std::string head = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>";
        VSIFWriteL(head.data(), 1, head.size(), member);
        const std::string blanks(1 << 20, ' ');
        for (std::uint64_t written = 0; written <= ogr_track::MaxKmlBytes; written += blanks.size())
            ASSERT_EQ(VSIFWriteL(blanks.data(), 1, blanks.size(), member), blanks.size());
        VSIFCloseL(member);
    }
    EXPECT_LT(std::filesystem::file_size(bomb), 2u << 20);
    std::string error;
    EXPECT_FALSE(read(bomb, error));
    EXPECT_EQ(error, format_texts::kmlTooLarge(ogr_track::MaxKmlBytes >> 20));

    // A plain KML past the bound (a sparse file: no disk is spent).
    const std::string kml = dir.write("huge.kml", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>");
    ASSERT_EQ(::truncate(kml.c_str(), static_cast<off_t>(ogr_track::MaxKmlBytes + 1)), 0);
    EXPECT_FALSE(read(kml, error));
    EXPECT_EQ(error, format_texts::kmlTooLarge(ogr_track::MaxKmlBytes >> 20));
}

// A GeoJSON track larger than GDAL's object limit once failed as "Формат
// файла не распознан": the limit is raised (a track of 5 million points
// reads) and, when a track passes it all the same, named.
TEST(OgrConfined, GeoJsonObjectLimitIsNamed)
{
    TempDir dir;
    std::string text = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                       R"("geometry":{"type":"LineString","coordinates":[)";
    for (int i = 0; i < 20000; ++i)
        text += (i ? "," : "") + std::string("[37.") + std::to_string(100000 + i) + ",55.5]";
    text += "]}}]}";
    const std::string path = dir.write("long.geojson", text);
    std::string error;
    ASSERT_TRUE(read(path, error)) << error;
    // The limit in force is the one named: here, a lower one for the test.
    const std::string raised = CPLGetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", "");
    EXPECT_EQ(raised, std::to_string(OgrMaxGeoJsonObjectMb));
    CPLSetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", "1");
    const bool readWithOne = read(path, error);
    CPLSetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", raised.c_str());
    EXPECT_FALSE(readWithOne);
    EXPECT_EQ(error, format_texts::geoJsonObjectTooLarge("1"));
}
