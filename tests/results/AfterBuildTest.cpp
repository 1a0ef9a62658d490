// What the step after a build reports: each file it wrote and each problem,
// with its kind and cause, in the order they came; a front words them.
#include "builder/Build.h"
#include "builder/TrackRead.h"
#include "results/AfterBuild.h"
#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

using namespace testing_support;
using cli_process::contains;

namespace {

using Kind = AfterBuildAlert::Kind;
using Cause = platform::WriteFailure::Cause;

// The sample built in memory with the defaults, as a finished build whose
// file was written; no track, so no corridor.
FinishedBuild builtSample()
{
    std::string error;
    std::optional<ReadTrack> track = readTrackFile(cli_process::sample(), 0, {}, error);
    EXPECT_TRUE(track) << error;
    const BuiltZones built = build(track ? std::move(*track) : ReadTrack{}, BuildParameters{});
    EXPECT_TRUE(built.succeeded());
    FinishedBuild finished;
    finished.succeeded = true;
    finished.wroteFile = true;
    finished.outerPointLines = built.outerPointLines;
    finished.innerZones = built.innerZones;
    finished.pointLines = built.pointLines;
    finished.zones = built.zones;
    return finished;
}

std::string describe(const AfterBuildReport& report)
{
    std::string text;
    for (const auto& step : report.steps) {
        if (const auto* file = std::get_if<WrittenFile>(&step))
            text += (file->role == WrittenFile::Role::Export ? "export " : "preview ") + file->path + "\n";
        else
            text += "alert " + std::to_string(static_cast<int>(std::get<AfterBuildAlert>(step).kind)) + " " +
                    std::get<AfterBuildAlert>(step).path + "\n";
    }
    return text;
}

} // namespace

TEST(AfterBuild, EachFileAndEachFailureComesWithItsKindInOrder)
{
    TempDir dir;
    const std::string out = dir.path("out.plt");
    FinishedBuild build = builtSample();

    AfterBuildRequest request;
    request.output = out;
    request.input = cli_process::sample();
    const std::string kml = dir.path("z.kml"), lost = dir.path("no/such/z.wkt"), png = dir.path("p.png");
    request.exports = {kml, lost};
    request.maxVertices = 1;
    request.preview = png;
    request.writePreview = [](const PreviewScene&, const std::string& path, platform::WriteFailure& failure) {
        failure = {Cause::Encoding, path, 0, {}};
        return false;
    };

    const AfterBuildReport report = afterBuild(request, build);
    EXPECT_FALSE(report.written);
    const std::vector<AfterBuildAlert> alerts = report.alerts();
    ASSERT_EQ(alerts.size(), 3u) << describe(report);
    EXPECT_EQ(alerts[0].kind, Kind::TooManyVertices);
    EXPECT_GT(alerts[0].vertices, 1);
    EXPECT_EQ(alerts[0].maxVertices, 1);
    EXPECT_EQ(alerts[1].kind, Kind::ExportFailed);
    EXPECT_EQ(alerts[1].path, lost);
    EXPECT_EQ(alerts[1].failure.cause, Cause::System);
    EXPECT_EQ(alerts[1].failure.error, ENOENT);
    EXPECT_EQ(alerts[1].failure.file, lost);
    EXPECT_EQ(alerts[2].kind, Kind::PreviewFailed);
    EXPECT_EQ(alerts[2].failure.cause, Cause::Encoding);
    // The KML came between the count and the failed WKT.
    EXPECT_EQ(describe(report), "alert 2 \nexport " + kml + "\nalert 5 " + lost + "\nalert 6 " + png + "\n");
    EXPECT_TRUE(fileExists(kml));
    EXPECT_FALSE(report.corridor) << "no track, no corridor";
}

// An incomplete build: the WKT is not written, the GeoJSON is and says so;
// a handed-over track names its device as the source and has no name.
TEST(AfterBuild, IncompleteBuildAndHandedOverTrack)
{
    TempDir dir;
    const std::string out = dir.path("out.plt");
    FinishedBuild build = builtSample();
    build.succeeded = false;
    build.incomplete = true;

    AfterBuildRequest request;
    request.output = out;
    request.input = cli_process::sample(); // the window's last file; not what was built
    request.device = 7;
    const std::string wkt = dir.path("z.wkt"), geojson = dir.path("z.geojson");
    request.exports = {wkt, geojson};

    const AfterBuildReport report = afterBuild(request, build);
    EXPECT_TRUE(report.written);
    EXPECT_TRUE(report.incomplete);
    const std::vector<AfterBuildAlert> alerts = report.alerts();
    ASSERT_EQ(alerts.size(), 2u) << describe(report);
    EXPECT_EQ(alerts[0].kind, Kind::IncompleteNotWritten);
    EXPECT_EQ(alerts[0].path, wkt);
    EXPECT_EQ(alerts[1].kind, Kind::IncompleteWritten);
    EXPECT_EQ(alerts[1].path, geojson);
    EXPECT_TRUE(alerts[1].marked);
    ASSERT_EQ(report.files().size(), 1u);
    EXPECT_EQ(report.files()[0].path, geojson);
    EXPECT_FALSE(fileExists(wkt));
    const std::string written = readFile(geojson);
    EXPECT_TRUE(contains(written, "\"name\": \"\", \"source\": \"Прибор № 7\"")) << written.substr(0, 300);

    // Nothing is read from the window's last file, so nothing clashes with it.
    request.exports = {request.input};
    EXPECT_FALSE(fileClash(request));
}
