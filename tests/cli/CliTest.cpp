// The command-line twin, run as a user runs it: arguments in, status lines
// on standard error, exit status out.
#include "cli/CliOptions.h"
#include "formats/OgrFormats.h"
#include "tests/builder/InnerZoneAudit.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;


using namespace testing_support;

namespace {

using cli_process::contains;

// A status line as the command line prints it.
std::string logLine(StatusKind kind, const std::string& text)
{
    return statusLine(kind, text) + "\n";
}

const std::string& Sample = cli_process::sample();

} // namespace

TEST(Cli, SampleHeaderIsCopiedWithOwnDescriptionLine)
{
    TempDir dir;
    const std::string out = dir.path("out.plt");
    const cli_process::Result r = cli_process::run(dir, {Sample, out});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string in = readFile(Sample);
    const std::string written = readFile(out);
    // Lines 1-4 and 6 as read (CR LF), line 5 replaced.
    std::vector<std::string> inLines, outLines;
    for (const std::string* text : {&in, &written}) {
        auto& lines = text == &in ? inLines : outLines;
        std::size_t start = 0;
        for (int i = 0; i < 6; ++i) {
            const auto end = text->find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            lines.push_back(text->substr(start, end - start));
            start = end + 2;
        }
    }
    for (int i : {0, 1, 2, 3, 5})
        EXPECT_EQ(outLines[i], inLines[i]);
    EXPECT_EQ(outLines[4], "0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0");
    EXPECT_TRUE(contains(r.err, "output: " + out + "\n"));
    EXPECT_TRUE(contains(r.err, "input: " + Sample + "\n"));
    EXPECT_TRUE(contains(r.err, "summary: built"));
}

TEST(Cli, FailuresPrintTheirStatusLineAndExitOne)
{
    TempDir dir;
    const std::string shortFile = dir.write("short.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n");
    const std::string farApartHeader = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                                       "Reserved 3\r\n0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0\r\n2\r\n";
    const std::string farApart = dir.write(
        "far.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                   "0,2,255,Far apart,0,0,2,8421376\r\n2\r\n"
                   "  -60.000000,-170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n"
                   "  60.000000, 170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:01\r\n");
    const std::string swappedHeader = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                                      "Reserved 3\r\n0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0\r\n1\r\n";
    const std::string swapped = dir.write(
        "swapped.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                       "0,2,255,Swapped,0,0,2,8421376\r\n1\r\n"
                       "  155.000000, 60.000000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string line;
        bool outputExists;
        std::string outputBytes;
    } cases[] = {
        {"missing input", {dir.path("nope.plt"), dir.path("o1.plt")}, logLine(StatusKind::Input, texts::InputNotOpened),
         false, ""},
        {"uncreatable output", {Sample, dir.path("no/such/dir/o2.plt")},
         logLine(StatusKind::Output, texts::outputNotCreated("o2.plt", "нет такой папки")), false, ""},
        {"short input", {shortFile, dir.path("o3.plt")}, logLine(StatusKind::Input, texts::NoPoints), true,
         "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n"},
        // Far more cells than a raster may have at the default resolution.
        {"raster too large", {farApart, dir.path("o4.plt")}, logLine(StatusKind::Alert, texts::RasterTooLarge),
         true, farApartHeader},
        {"coordinates off the Earth", {swapped, dir.path("o5.plt")},
         "alert: Неверные координаты в строке 7: широта 155.000000\n", true, swappedHeader},
        // A folder opens for reading, but it is no track.
        {"folder as input", {dir.dir(), dir.path("o8.plt")}, logLine(StatusKind::Input, texts::InputNotOpened), false,
         ""},
        // No zone written: the earlier file of that name stays as it was.
        {"short input over an earlier file", {shortFile, dir.write("o6.plt", "earlier\r\n")},
         logLine(StatusKind::Output, texts::EarlierFileKept), true, "earlier\r\n"},
        {"raster too large over an earlier file", {farApart, dir.write("o7.plt", "earlier\r\n")},
         logLine(StatusKind::Output, texts::EarlierFileKept), true, "earlier\r\n"},
        // The automatic resolution reads the track for its tries; when it
        // cannot, the build at the minimum says so as a plain build does.
        {"missing input, auto resolution", {"--resolution", "auto", dir.path("nope.plt"), dir.path("o9.plt")},
         "resolution: trying 10\n" + logLine(StatusKind::Input, texts::InputNotOpened), false, ""},
        {"short input over an earlier file, auto resolution",
         {"--resolution", "auto", shortFile, dir.write("o10.plt", "earlier\r\n")},
         logLine(StatusKind::Output, texts::EarlierFileKept), true, "earlier\r\n"},
    };
    for (const auto& c : cases) {
        const cli_process::Result r = cli_process::run(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(contains(r.err, c.line)) << c.name << "\n" << r.err;
        EXPECT_EQ(fileExists(c.args.back()), c.outputExists) << c.name;
        if (c.outputExists) {
            EXPECT_EQ(readFile(c.args.back()), c.outputBytes) << c.name;
        }
    }
}

TEST(Cli, UsageErrorsExitTwoAndNameTheOption)
{
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{"--resolution", "5", "a", "b"}, "--resolution: expected a whole number from 10 to 1000"},
        {{"--resolution", "abc", "a", "b"}, "--resolution"},
        {{"--band-width", "44", "a", "b"}, "--band-width: expected a whole number from 4 to 42"},
        {{"--outer-filter", "0", "a", "b"}, "--outer-filter: expected a whole number from 1 to 10"},
        {{"--inner-filter", "11", "a", "b"}, "--inner-filter"},
        {{"--bogus", "a", "b"}, "unknown option '--bogus'"},
        {{"only-one.plt"}, "expected INPUT.plt and OUTPUT.plt"},
        {{"--resolution"}, "--resolution: missing value"},
    };
    for (const auto& c : cases) {
        const cli_process::Result r = cli_process::run(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.mention;
        EXPECT_TRUE(contains(r.err, c.mention)) << r.err;
        EXPECT_TRUE(contains(r.err, "usage:"));
    }
}

TEST(CliOptions, DefaultsAndEvenRule)
{
    CliParse p = parseCliOptions({"in.plt", "out.plt"});
    ASSERT_EQ(p.action, CliParse::Action::Run);
    EXPECT_EQ(p.options.resolution, 30);
    EXPECT_EQ(p.options.bandWidth, 20);
    EXPECT_EQ(p.options.outerStrength, 2);
    EXPECT_TRUE(p.options.earthCurvature);
    EXPECT_FALSE(p.options.closeTrack);

    p = parseCliOptions({"--resolution", "31", "--band-width", "5", "--close", "--no-curvature", "i", "o"});
    ASSERT_EQ(p.action, CliParse::Action::Run);
    EXPECT_EQ(p.options.resolution, 32);
    EXPECT_EQ(p.options.bandWidth, 6);
    EXPECT_TRUE(p.options.closeTrack);
    EXPECT_FALSE(p.options.earthCurvature);

    EXPECT_EQ(parseCliOptions({"--resolution", "999", "i", "o"}).options.resolution, 1000);
    EXPECT_EQ(parseCliOptions({"--help"}).action, CliParse::Action::Help);
    EXPECT_EQ(parseCliOptions({"--version"}).action, CliParse::Action::Version);
}

TEST(CliOptions, EachOptionRefusesWhatItCannotTakeWithItsOwnMessage)
{
    // The messages are the command line's interface: scripts match them.
    using Action = CliParse::Action;
    const struct {
        std::vector<std::string> args;
        Action action;
        const char* error;
    } cases[] = {
        // A missing operand: a number's, and a file name's, which may not be empty either.
        {{"--band-width"}, Action::UsageError, "--band-width: missing value"},
        {{"--device"}, Action::UsageError, "--device: missing value"},
        {{"--max-vertices"}, Action::UsageError, "--max-vertices: missing value"},
        {{"--received", ""}, Action::UsageError, "--received: missing file name"},
        {{"--export", "", "i", "o"}, Action::UsageError, "--export: missing file name"},
        {{"--preview"}, Action::UsageError, "--preview: missing file name"},
        // Operands out of range or badly written.
        {{"--part", "0", "i", "o"}, Action::UsageError, "--part: expected a whole number from 1 to 2147483647, got '0'"},
        {{"--resolution", "31x", "i", "o"}, Action::UsageError,
         "--resolution: expected a whole number from 10 to 1000 (odd values go to the next even one), got '31x'"},
        {{"--min-resolution", "auto", "--resolution", "auto", "i", "o"}, Action::UsageError,
         "--min-resolution: expected a whole number from 10 to 1000 (odd values go to the next even one), got 'auto'"},
        {{"--device", "4294967296", "--received", "b", "o"}, Action::UsageError,
         "--device: expected a 32-bit device number, got '4294967296'"},
        {{"--device", "-2147483649", "--received", "b", "o"}, Action::UsageError,
         "--device: expected a 32-bit device number, got '-2147483649'"},
        {{"--max-vertices", "0", "--export", "z.wkt", "i", "o"}, Action::UsageError,
         "--max-vertices: expected a whole number from 1 to 2147483647, got '0'"},
        {{"--export", "z.txt", "i", "o"}, Action::UsageError,
         "--export: unknown format of 'z.txt'; the name must end in .geojson, .kml, .wkt, .gpkg, .shp or .fgb"},
        {{"--preview", "p.jpg", "i", "o"}, Action::UsageError,
         "--preview: the picture is written as PNG; the name must end in .png, got 'p.jpg'"},
        // Taken left to right: the first of an error and help wins.
        {{"--bogus", "--help"}, Action::UsageError, "unknown option '--bogus'"},
        {{"--help", "--bogus"}, Action::Help, ""},
        {{"--band-width", "3", "--version"}, Action::UsageError,
         "--band-width: expected a whole number from 4 to 42 (odd values go to the next even one), got '3'"},
        {{"-", "o", "-h"}, Action::Help, ""},
        // After "--" every argument is a file name.
        {{"--", "-h", "--x"}, Action::Run, ""},
        {{"--", "a"}, Action::UsageError, "expected INPUT.plt and OUTPUT.plt"},
        // Options that go together, checked once all are read.
        {{"--resolution", "auto", "--resolution", "40", "--min-resolution", "20", "i", "o"}, Action::UsageError,
         "--min-resolution goes with --resolution auto"},
        {{"--max-vertices", "10", "i", "o"}, Action::UsageError, "--max-vertices goes with --export"},
        {{"--device", "3", "i", "o"}, Action::UsageError, "--device goes with --received"},
        {{"--received", "b"}, Action::UsageError, "--received needs --device N"},
        {{"--received", "b", "--device", "1", "i", "o"}, Action::UsageError,
         "--received takes exactly one file name: OUTPUT.plt"},
        {{"--received", "b", "--device", "4294967295", "o"}, Action::Run, ""},
    };
    for (const auto& c : cases) {
        const CliParse p = parseCliOptions(c.args);
        EXPECT_EQ(p.action, c.action) << c.args[0];
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(CliOptions, SwitchesAndOperandsLandInTheirOwnFields)
{
    const CliParse p = parseCliOptions({"--no-outer-filter", "--no-inner-filter", "--no-outer", "--no-inner",
                                        "--verbose", "--allow-incomplete", "--outer-filter", "7", "--inner-filter",
                                        "9", "--part", "3", "--export", "z.wkt", "--export", "z.kml",
                                        "--max-vertices", "500", "--", "-in.plt", "out.plt"});
    ASSERT_EQ(p.action, CliParse::Action::Run) << p.error;
    const CliOptions& o = p.options;
    EXPECT_FALSE(o.filterOuter);
    EXPECT_FALSE(o.filterInner);
    EXPECT_FALSE(o.buildOuter);
    EXPECT_FALSE(o.buildInner);
    EXPECT_TRUE(o.verbose);
    EXPECT_TRUE(o.allowIncomplete);
    EXPECT_EQ(o.outerStrength, 7);
    EXPECT_EQ(o.innerStrength, 9);
    EXPECT_EQ(o.part, 3);
    EXPECT_EQ(o.exports, (std::vector<std::string>{"z.wkt", "z.kml"}));
    EXPECT_EQ(o.maxVertices, 500);
    EXPECT_EQ(o.input, "-in.plt");
    EXPECT_EQ(o.output, "out.plt");
    // Untouched by the switches above.
    EXPECT_TRUE(o.earthCurvature);
    EXPECT_FALSE(o.closeTrack);

    const CliParse received = parseCliOptions({"--device", "-2147483648", "--received", "b.bin", "o.plt"});
    ASSERT_EQ(received.action, CliParse::Action::Run) << received.error;
    EXPECT_EQ(received.options.device, -2147483648LL);
    EXPECT_EQ(received.options.receivedBlock, "b.bin");
    EXPECT_EQ(received.options.output, "o.plt");
}

TEST(Cli, ReceivedBlockIsTakenAsTheWindowTakesIt)
{
    TempDir dir;
    const std::string block = dir.write("block.bin", std::string(1019, '\0'));
    const std::string out = dir.path("out.plt");
    const cli_process::Result r = cli_process::run(dir, {"--received", block, "--device", "2147483648", out});
    EXPECT_EQ(r.status, 0) << r.err;
    // The window's Label1 after the message, signed values; trailing bytes dropped.
    EXPECT_TRUE(contains(r.err, "input: Данные получены из программы Кордава. Принято 50 точек. Прибор № -2147483648.\n"))
        << r.err;
    const std::string header = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                               "Reserved 3\r\n0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0\r\n50\r\n";
    EXPECT_EQ(readFile(out).substr(0, header.size()), header);

    // Above the window's limit: refused as the window refuses it, nothing built.
    const std::string huge = dir.path("huge.bin");
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), off_t(platform::MaxHandOverBlock) + 1), 0); // sparse: costs no disk
        std::fclose(f);
    }
    const cli_process::Result refused = cli_process::run(dir, {"--received", huge, "--device", "1", dir.path("no.plt")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "alert: Трек не принят: 268435457 байт, больше предела 268435456 байт\n"))
        << refused.err;
    EXPECT_FALSE(fileExists(dir.path("no.plt")));
}

// The sample builds, its outer zone is written, and a third-party reader of
// the track format reads back exactly the point lines the summary counts.
TEST(Cli, SampleOutputReadsBackInGpsbabel)
{
    ASSERT_EQ(std::system("command -v gpsbabel >/dev/null 2>&1"), 0)
        << "gpsbabel is not installed (tools/deps.sh installs it)";
    TempDir dir;
    const std::string out = dir.path("out.plt");
    const cli_process::Result r = cli_process::run(dir, {Sample, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, logLine(StatusKind::Outer, texts::OuterDone))) << r.err;
    // Per-column progress and blanked labels are not logged.
    EXPECT_FALSE(contains(r.err, "inner: Выполнено: ")) << r.err;
    EXPECT_FALSE(contains(r.err, ":  \n")) << r.err;

    long long outer = -1, all = -1;
    const auto at = r.err.find("summary: built; outer zone ");
    ASSERT_NE(at, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, "summary: built; outer zone %lld point lines, inner zones %*d, "
                                              "point lines in all %lld",
                          &outer, &all),
              2)
        << r.err;
    EXPECT_GT(outer, 10);

    // Point lines in the file: every line after the six header lines.
    const std::string written = readFile(out);
    long long lines = 0;
    for (char c : written)
        lines += c == '\n';
    EXPECT_EQ(lines - 6, all);

    const std::string gpx = dir.path("out.gpx");
    ASSERT_EQ(std::system(("gpsbabel -i ozi -f " + cli_process::shellQuote(out) + " -o gpx -F - >" + cli_process::shellQuote(gpx)).c_str()), 0);
    const std::string text = readFile(gpx);
    long long points = 0;
    for (std::size_t p = 0; (p = text.find("<trkpt ", p)) != std::string::npos; ++p)
        ++points;
    EXPECT_EQ(points, all);
}

// The converter most users go through writes 0 on the count line: the
// sample round-tripped through it builds from every point, as the original.
TEST(Cli, TrackWrittenByGpsbabelBuildsFromEveryPoint)
{
    ASSERT_EQ(std::system("command -v gpsbabel >/dev/null 2>&1"), 0)
        << "gpsbabel is not installed (tools/deps.sh installs it)";
    TempDir dir;
    const std::string converted = dir.path("gb.plt");
    ASSERT_EQ(std::system(("gpsbabel -i ozi -f " + cli_process::shellQuote(Sample) + " -o ozi -F " + cli_process::shellQuote(converted)).c_str()), 0);
    const cli_process::Result original = cli_process::run(dir, {Sample, dir.path("a.plt")});
    const cli_process::Result fromGpsbabel = cli_process::run(dir, {converted, dir.path("b.plt")});
    ASSERT_EQ(original.status, 0) << original.err;
    ASSERT_EQ(fromGpsbabel.status, 0) << fromGpsbabel.err;
    EXPECT_FALSE(contains(original.err, "alert: Точек")) << original.err;
    EXPECT_TRUE(contains(fromGpsbabel.err, "alert: Точек 1500, в заголовке 0\n")) << fromGpsbabel.err;
    const auto pointLines = [](const std::string& text) {
        std::size_t at = 0;
        for (int i = 0; i < 6; ++i)
            at = text.find("\r\n", at) + 2;
        return text.substr(at);
    };
    const std::string a = pointLines(readFile(dir.path("a.plt")));
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(pointLines(readFile(dir.path("b.plt"))), a);
}

// A city grid: the build writes the outer zone and one segment per block that
// the band encloses, and a third-party reader sees one track per segment.
TEST(Cli, CityGridWritesOneSegmentPerEnclosedBlockAndReadsBackInGpsbabel)
{
    ASSERT_EQ(std::system("command -v gpsbabel >/dev/null 2>&1"), 0)
        << "gpsbabel is not installed (tools/deps.sh installs it)";
    TempDir dir;
    const std::string in = cli_process::generatedTrack(
        dir, "grid.plt", {.kind = trackgen::TrackKind::CityGrid, .pointCount = 2000, .spanDegrees = 0.02, .seed = 7},
        "City grid");
    ASSERT_FALSE(in.empty());

    // The blocks the band encloses: the holes of the raster the build draws.
    std::uint32_t blocks = 0;
    {
        InlineMainThread main;
        RecordingStatus status;
        Potok job(main, status);
        applyParameters(job, BuildParameters{});
        job.inputFile = std::fopen(in.c_str(), "rb");
        job.outputFile = std::tmpfile();
        ASSERT_TRUE(job.inputFile && job.outputFile);
        std::int32_t allocated = 0;
        ASSERT_GT(job.readTrack(allocated), 0);
        job.computeBounds();
        Raster raster;
        ASSERT_TRUE(job.drawTrack(raster));
        blocks = inner_audit::Holes(raster).count();
        std::fclose(job.inputFile);
        std::fclose(job.outputFile);
    }
    ASSERT_GT(blocks, 10u);

    const std::string out = dir.path("out.plt");
    const cli_process::Result r = cli_process::run(dir, {in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Literal: scripts parse these names.
    EXPECT_TRUE(contains(r.err, "outer: Выполнено построение внешней зоны\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "inner: Выполнено построение внутренних зон\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "inner zones " + std::to_string(blocks) + ",")) << r.err;

    // A segment starts at each point line with code 1.
    const std::string written = readFile(out);
    std::size_t segments = 0;
    for (std::size_t p = 0; (p = written.find(",1, 1\r\n", p)) != std::string::npos; ++p)
        ++segments;
    EXPECT_EQ(segments, blocks);

    const std::string gpx = dir.path("out.gpx");
    ASSERT_EQ(std::system(("gpsbabel -i ozi -f " + cli_process::shellQuote(out) + " -o gpx -F - >" + cli_process::shellQuote(gpx)).c_str()), 0);
    const std::string text = readFile(gpx);
    std::size_t tracks = 0;
    for (std::size_t p = 0; (p = text.find("<trk>", p)) != std::string::npos; ++p)
        ++tracks;
    EXPECT_EQ(tracks, 1 + blocks);
}

namespace {

// Every file in a folder with its bytes, to see that nothing was touched.
std::map<std::string, std::string> folderContents(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename() != "stderr.txt")
            files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

} // namespace

TEST(Cli, OutputThatIsTheInputOrAnotherOutputIsRefusedAndNothingIsTouched)
{
    TempDir dir;
    const std::string track = dir.write("s.plt", readFile(Sample));
    const std::string out = dir.write("o.plt", "earlier\r\n");
    const std::string block = dir.write("block.bin", std::string(40, '\0'));
    ASSERT_EQ(::symlink(track.c_str(), dir.path("link.plt").c_str()), 0);
    // A track and a block whose names a shapefile's side files take.
    const std::string prjTrack = dir.write("t.prj", readFile(Sample));
    const std::string cpgBlock = dir.write("blk.cpg", std::string(40, '\0'));
    // A shapefile track: its .dbf is read with it.
    const std::string shpTrack = dir.write("a.shp", "shapes");
    dir.write("a.dbf", "attributes");
    const std::string dot = dir.dir() + "/./";
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{track, track}, "would overwrite the input track"},
        {{track, dir.path("link.plt")}, "would overwrite the input track"},
        {{track, dot + "s.plt"}, "would overwrite the input track"},
        {{"--export", dot + "n.wkt", track, dir.path("n.wkt")}, "would overwrite the output file"},
        {{"--export", dot + "o.plt.wkt", "--export", dir.path("o.plt.wkt"), track, out}, "would overwrite the export"},
        {{"--preview", dot + "p.png", "--export", dir.path("e.kml"), track, dir.path("p.png")},
         "would overwrite the output file"},
        {{"--received", block, "--device", "1", dot + "block.bin"}, "would overwrite the block"},
        // A shapefile export's side files count as much as the file named.
        {{"--export", dir.path("t.shp"), prjTrack, out}, "(with the export '"},
        {{"--export", dir.path("t.shp"), track, dir.path("t.dbf")}, "would overwrite the output file"},
        {{"--received", cpgBlock, "--device", "1", "--export", dot + "blk.shp", out}, "would overwrite the block"},
        // GDAL names the side files in lower case: x.SHP makes x.shx as x.shp does.
        {{"--export", dir.path("x.shp"), "--export", dir.path("x.SHP"), track, out}, "of the export '"},
        {{shpTrack, dir.path("a.dbf")}, "of the input track '"},
    };
    if (!ogrBuilt())
        GTEST_SKIP() << "the shapefile cases need GDAL";
    const auto before = folderContents(dir.dir());
    for (const auto& c : cases) {
        const cli_process::Result r = cli_process::run(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.mention << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.mention)) << r.err;
        EXPECT_EQ(folderContents(dir.dir()), before) << r.err;
    }
}

// Where the output cannot be made or may not be replaced, run as a user who
// is not root (root may write a file of mode 0444): the line names the file
// and the cause, and an earlier file stays as it was.
TEST(Cli, OutputsThatCannotBeWrittenAreNamedWithTheirCause)
{
    if (::getuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and setpriv (util-linux) to run as another user";
    TempDir dir;
    ::chmod(dir.dir().c_str(), 0777);
    std::filesystem::create_directory(dir.path("closed"));
    const std::string farApart = dir.write(
        "far.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                   "0,2,255,Far apart,0,0,2,8421376\r\n2\r\n"
                   "  -60.000000,-170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n"
                   "  60.000000, 170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:01\r\n");
    const auto file = [&](const std::string& name, mode_t mode, uid_t owner) {
        dir.write(name, "earlier\r\n");
        EXPECT_EQ(::chown(dir.path(name).c_str(), owner, owner), 0);
        ::chmod(dir.path(name).c_str(), mode);
    };
    const std::string built = "OziExplorer Track Point File Version 2.1\r\n";
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::string input, output;
        int status;
        std::string line;
        std::string looked; // the file whose bytes are looked at
        std::string bytes;  // what it must hold, or begin with (built)
    } cases[] = {
        {"read-only output", [&] { file("ro.plt", 0444, 65534); }, Sample, "ro.plt", 1,
         texts::outputNotCreated("ro.plt", "нет доступа"), "ro.plt", "earlier\r\n"},
        {"someone else's output", [&] { file("root.plt", 0644, 0); }, Sample, "root.plt", 1,
         texts::outputNotCreated("root.plt", "нет доступа"), "root.plt", "earlier\r\n"},
        {"folder as output", [&] { std::filesystem::create_directory(dir.path("sub")); }, Sample, "sub", 1,
         texts::outputNotCreated("sub", "это папка"), "", ""},
        {"missing folder", [] {}, Sample, "none/o.plt", 1, texts::outputNotCreated("o.plt", "нет такой папки"), "", ""},
        {"read-only folder", [] {}, Sample, "closed/o.plt", 1, texts::outputNotCreated("o.plt", "нет доступа"), "",
         ""},
        // The file the link names is made; the link stays.
        {"dangling symlink", [&] { std::filesystem::create_symlink("made.plt", dir.path("link.plt")); }, Sample,
         "link.plt", 0, Sample, "made.plt", built},
        // Written in place (the folder is closed, the file is not): a build
        // that fails keeps the earlier file, one that writes zones replaces it.
        {"failed build in place", [&] { file("closed/kept.plt", 0666, 0); }, farApart, "closed/kept.plt", 1,
         texts::EarlierFileKept, "closed/kept.plt", "earlier\r\n"},
        {"build in place", [&] { file("closed/new.plt", 0666, 0); }, Sample, "closed/new.plt", 0, Sample,
         "closed/new.plt", built},
    };
    for (const auto& c : cases) {
        c.setUp();
        const cli_process::Result r = cli_process::run(dir, {c.input, dir.path(c.output)},
                                                       "setpriv --reuid=65534 --regid=65534 --clear-groups");
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.line)) << c.name << "\n" << r.err;
        if (!c.looked.empty()) {
            EXPECT_TRUE(readFile(dir.path(c.looked)).starts_with(c.bytes)) << c.name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.plt")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.dir()))
        EXPECT_EQ(entry.path().string().find("kordava-tmp"), std::string::npos) << entry.path();
}

// A reader of the status lines that goes away, or none at all, never stops
// the build: the file is written whole and the exit status says built.
TEST(Cli, StatusLinesNobodyReadsNeverStopTheBuild)
{
    TempDir dir;
    const std::string reference = dir.path("reference.plt");
    ASSERT_EQ(cli_process::run(dir, {Sample, reference}).status, 0);
    const std::string cli = cli_process::shellQuote(KORDAVA_CLI_PATH);
    const struct {
        const char* name;
        std::string command; // OUT stands for the output
    } cases[] = {
        // The reader closes its end before the first line comes.
        {"reader gone", "bash -c '\"$0\" \"$1\" \"$2\" 2>&1 >/dev/null | (exec 0<&-; sleep 1); exit ${PIPESTATUS[0]}' " +
                            cli + " " + cli_process::shellQuote(Sample) + " OUT"},
        {"head -1", "bash -c '\"$0\" \"$1\" \"$2\" 2>&1 | head -1 >/dev/null; exit ${PIPESTATUS[0]}' " + cli + " " +
                        cli_process::shellQuote(Sample) + " OUT"},
        // No standard error at all: nothing of the log lands in the output.
        {"closed standard error", cli + " " + cli_process::shellQuote(Sample) + " OUT 2>&-"},
    };
    for (const auto& c : cases) {
        const std::string out = dir.path(std::string(c.name) + ".plt");
        std::string command = c.command;
        command.replace(command.find("OUT"), 3, cli_process::shellQuote(out));
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << c.name << ": " << raw;
        EXPECT_EQ(readFile(out), readFile(reference)) << c.name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        EXPECT_EQ(entry.path().string().find("kordava-tmp"), std::string::npos) << entry.path();
}

TEST(Cli, WriteThatFailsIsAFailedBuild)
{
    TempDir dir;
    // The disk is full: every way the zones can go.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--no-outer"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {Sample, "/dev/full"});
        const cli_process::Result r = cli_process::run(dir, args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.err, "alert: Запись: нет места на диске\n")) << r.err;
        EXPECT_TRUE(contains(r.err, "summary: failed;")) << r.err;
    }
    ASSERT_EQ(::symlink("/dev/full", dir.path("full.wkt").c_str()), 0);
    const cli_process::Result exported = cli_process::run(dir, {"--export", dir.path("full.wkt"), Sample, dir.path("e.plt")});
    EXPECT_EQ(exported.status, 1) << exported.err;
    EXPECT_TRUE(contains(exported.err, "alert: export: cannot write " + dir.path("full.wkt") +
                                           ": Запись: нет места на диске\n"))
        << exported.err;
    std::filesystem::remove(dir.path("full.wkt"));
    std::filesystem::remove(dir.path("e.plt"));

    // Files may grow to 100 KiB: the PLT file fits, the preview does not and
    // leaves the earlier picture.
    const std::string picture = dir.write("p.png", "earlier picture");
    const cli_process::Result preview = cli_process::run(dir, {"--preview", picture, Sample, dir.path("p.plt")},
                                                  "sh -c 'ulimit -f 200; exec \"$0\" \"$@\"'");
    EXPECT_EQ(preview.status, 1) << preview.err;
    EXPECT_TRUE(contains(preview.err, "alert: preview: cannot write " + picture + ": Запись: файл слишком велик\n"))
        << preview.err;
    EXPECT_EQ(readFile(picture), "earlier picture");
    EXPECT_TRUE(contains(preview.err, "summary: built;")) << preview.err;

    // 4 KiB: the PLT file is cut in its outer zone; the earlier file stays.
    const std::string out = dir.write("o.plt", "earlier\r\n");
    const cli_process::Result cut =
        cli_process::run(dir, {Sample, out}, "sh -c 'ulimit -f 8; exec \"$0\" \"$@\"'");
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_TRUE(contains(cut.err, "alert: Запись: файл слишком велик\n")) << cut.err;
    EXPECT_TRUE(contains(cut.err, "summary: failed;")) << cut.err;
    EXPECT_EQ(readFile(out), "earlier\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        ++files;
    EXPECT_EQ(files, 4u) << "a temporary was left"; // stderr.txt, p.png, p.plt, o.plt
}

TEST(Cli, ControlCharactersInNamesKeepEveryStatusOnOneLine)
{
    TempDir dir;
    const std::string out = dir.path("new\nline\t.plt");
    const std::string shown = dir.path("new\\nline\\t.plt");
    const cli_process::Result r = cli_process::run(dir, {"--export", out + ".wkt", Sample, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileExists(out));
    EXPECT_TRUE(contains(r.err, "output: " + shown + "\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "export: " + shown + ".wkt\n")) << r.err;
    EXPECT_TRUE(contains(r.err, ", file " + shown + ";")) << r.err;
    for (std::size_t start = 0, end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = r.err.substr(start, end - start);
        EXPECT_TRUE(line.starts_with("input: ") || line.starts_with("output: ") || line.starts_with("outer: ") ||
                    line.starts_with("inner: ") || line.starts_with("export: ") || line.starts_with("summary: "))
            << line;
    }
}

// --resolution auto builds its tries in memory: an output file from before
// stays as it was while they run (a try cut short at a limit no longer
// replaces it) and only the build of the resolution chosen replaces it. The
// run is stopped at each `resolution:` line it prints to look at the file.
TEST(Cli, AutoResolutionLeavesAnEarlierOutputAloneWhileItTries)
{
    TempDir dir;
    const std::string road = cli_process::generatedTrack(
        dir, "road.plt", {.kind = trackgen::TrackKind::Road, .pointCount = 3000, .spanDegrees = 1.2, .seed = 1},
        "Long road");
    const std::string earlier = "an earlier build's zones\n";
    const std::string out = dir.write("out.plt", earlier);

    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    ::posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    ::posix_spawn_file_actions_addclose(&actions, errPipe[1]);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {KORDAVA_CLI_PATH, "--resolution", "auto", road, out};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    ASSERT_EQ(spawned, 0);

    std::FILE* err = ::fdopen(errPipe[0], "r");
    ASSERT_NE(err, nullptr);
    std::string log;
    int steps = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, err)) {
        log += line;
        if (!std::string(line).starts_with("resolution: "))
            continue;
        ++steps;
        int stopped = 0;
        ::kill(pid, SIGSTOP);
        if (::waitpid(pid, &stopped, WUNTRACED) != pid || !WIFSTOPPED(stopped)) {
            ADD_FAILURE() << "the run ended at a resolution: line\n" << log;
            pid = 0;
            break;
        }
        EXPECT_EQ(readFile(out), earlier) << log;
        ::kill(pid, SIGCONT);
    }
    std::fclose(err);
    ASSERT_NE(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    // The first line, and one after a try at least.
    EXPECT_GE(steps, 2) << log;
    EXPECT_TRUE(readFile(out).starts_with("OziExplorer Track Point File")) << log;
}
