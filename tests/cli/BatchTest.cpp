// Many tracks in one run (--batch, --out-dir) and the figures of a build as
// JSON, run as a user runs them.
#include "cli/Batch.h"
#include "cli/CliRun.h"
#include "formats/OgrFormats.h"
#include "platform/CapturedStream.h"
#include "platform/Paths.h"
#include "results/JsonText.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace testing_support;
using cli_process::contains;

namespace {

// Most tests here build this track. The JSON test expects 1500 points of it and the --out-dir
// tests expect its file to be named sample.plt, so another sample means changing those too.
const std::string& Sample = cli_process::sample();

// A road of about 340 km over 1.2 degrees: its outer walk stops at the step
// limit at the default resolution (exit 3).
std::string longRoad(const TempDir& dir)
{
    return cli_process::generatedTrack(
        dir, "long road.plt", {.kind = trackgen::TrackKind::Road, .pointCount = 3000, .spanDegrees = 1.2, .seed = 1},
        "Long road");
}

// The fixed seed gives the same track at every call, so a batch's file can be compared byte for
// byte with one built in a separate run.
std::string cityGrid(const TempDir& dir, const std::string& name)
{
    return cli_process::generatedTrack(
        dir, name, {.kind = trackgen::TrackKind::CityGrid, .pointCount = 1000, .spanDegrees = 0.02, .seed = 7},
        "Grid");
}

// One track as a run of its own builds it: its lines and its file's bytes.
struct Single {
    int status = -1;
    std::string err;
    std::string bytes;
    // Kept beside the bytes so that a run that wrote no file is told apart from one that wrote an
    // empty file.
    bool written = false;
};

// The output path must be the last argument: it is read from there, not passed separately. The
// file is removed once its bytes are held, so a batch that later names the same path has to write
// it itself. Other files, such as an export, are left to the caller.
Single singleRun(const TempDir& dir, std::vector<std::string> args)
{
    const std::string output = args.back();
    const cli_process::Result r = cli_process::run(dir, args);
    Single s{r.status, r.err, readFile(output), fileExists(output)};
    std::filesystem::remove(output);
    return s;
}

// A name in a folder as the system joins them (a backslash on Windows).
std::string inFolder(const std::string& folder, const std::string& name)
{
    return platform::utf8Name(platform::fsPath(folder) / platform::fsPath(name));
}

// Gives the value of the first match as the text stands in the JSON, so a string keeps its quotes
// ("built" with them) and a number or null comes bare. The key goes into the pattern unescaped and
// must be plain letters, digits or underscores. In the output of several tracks only the first
// track's value is found.
std::string field(const std::string& json, const std::string& key)
{
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\": (\"[^\"]*\"|[^,}\\]]+)")))
        return "(none)";
    return m[1];
}

} // namespace

// Each track is built alone first, and the batch must then give the same files and the same lines.
// The worst status is not the largest number: the single runs end with 0, 1, 3 and 0, and the
// batch with 1, because a failure outranks an incomplete build.
TEST(CliBatch, AMixedListBuildsEachTrackAsItsOwnRunAndExitsWithTheWorst)
{
    TempDir dir;
    const std::string road = longRoad(dir), grid = cityGrid(dir, "grid.plt");
    ASSERT_FALSE(road.empty());
    ASSERT_FALSE(grid.empty());
    struct Line {
        std::string input, output;
        std::vector<std::string> own;
    };
    // One track for each way to end: built, input missing, cut at the step limit, and built with
    // options that must not reach the other tracks.
    const std::vector<Line> lines = {
        {Sample, dir.path("a.plt"), {}},
        {dir.path("missing.plt"), dir.path("b.plt"), {}},
        {road, dir.path("c d.plt"), {"--export", dir.path("c.geojson")}},
        {grid, dir.path("e.plt"), {"--band-width", "10", "--no-inner"}},
    };
    // Every track alone first, with the options the batch gives all of them.
    std::vector<Single> singles;
    for (const Line& l : lines) {
        std::vector<std::string> args = {"--inner-filter", "3"};
        args.insert(args.end(), l.own.begin(), l.own.end());
        // Input and output go last, since singleRun takes the final argument as the output.
        args.insert(args.end(), {l.input, l.output});
        singles.push_back(singleRun(dir, args));
        // The export is not removed by singleRun. Only the road writes one; for the other tracks
        // there is nothing to remove and the call does nothing.
        std::filesystem::remove(dir.path("c.geojson"));
    }
    // The batch's status and its closing counts below rest on these four results, so the test
    // stops here if one of them differs.
    ASSERT_EQ(singles[0].status, 0) << singles[0].err;
    ASSERT_EQ(singles[1].status, 1) << singles[1].err;
    ASSERT_EQ(singles[2].status, 3) << singles[2].err;
    ASSERT_EQ(singles[3].status, 0) << singles[3].err;

    // The comment and the blank line must not count as tracks: the sample, on the file's third
    // line, is still "1 of 4".
    std::string list = "# the fleet's routes\n\n";
    for (const Line& l : lines) {
        // The road's name has a space and needs quotes; the other inputs go bare, so both
        // spellings are read. The lines end in CR LF, and the CR must not become part of the last
        // field.
        list += l.input == road ? "\"" + l.input + "\"" : l.input;
        list += " \"" + l.output + "\"";
        for (const std::string& o : l.own)
            list += " " + o;
        list += "\r\n";
    }
    const std::string listFile = dir.write("list.txt", list);
    // With two jobs the tracks can overlap, yet each one's lines must still come out in one block,
    // numbered by its place in the list.
    for (const char* jobs : {"1", "2"}) {
        const cli_process::Result r = cli_process::run(dir, {"--inner-filter", "3", "--batch", listFile, "--jobs", jobs});
        EXPECT_EQ(r.status, 1) << r.err;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].output + " with --jobs " + jobs);
            EXPECT_EQ(fileExists(lines[i].output), singles[i].written);
            EXPECT_EQ(readFile(lines[i].output), singles[i].bytes);
            // The track's lines, whole and as its own run printed them.
            EXPECT_TRUE(contains(r.err, "track: " + std::to_string(i + 1) + " of 4: " + lines[i].input + "\n" +
                                            singles[i].err))
                << r.err;
            // Without this the round with two jobs could pass on the files left by the round with
            // one.
            std::filesystem::remove(lines[i].output);
        }
        EXPECT_TRUE(contains(r.err, "\nbatch: 4 tracks: 2 built, 1 incomplete, 1 failed\n")) << r.err;
    }
    // Without the failing track the worst is the cut one.
    const std::size_t missing = list.find("missing.plt");
    // The cut runs from just after the previous line feed to just after this line's own, so the
    // whole line goes, its CR included.
    const std::size_t from = list.rfind('\n', missing) + 1, to = list.find('\n', missing) + 1;
    const std::string rest = dir.write("rest.txt", list.substr(0, from) + list.substr(to));
    EXPECT_EQ(cli_process::run(dir, {"--inner-filter", "3", "--batch", rest}).status, 3);
}

TEST(CliBatch, JsonCarriesTheSummarysFiguresAndLeavesTheLinesAsTheyAre)
{
    TempDir dir;
    const std::string out = dir.path("out.plt"), geojson = dir.path("z.geojson");
    // One vertex is fewer than a zone can have, so the vertex alert is certain to appear, both in
    // the lines and in the JSON.
    const std::vector<std::string> args = {"--export", geojson, "--max-vertices", "1", Sample, out};
    const cli_process::Result plain = cli_process::run(dir, args);
    std::vector<std::string> withJson = args;
    // Put in front, because input and output have to stay last.
    withJson.insert(withJson.begin(), "--json");
    const cli_process::Result r = cli_process::runKeepingOutput(dir, withJson);
    EXPECT_EQ(r.err, plain.err);
    // One line feed in all: the whole object is on a single line.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

    std::smatch m;
    // The expected figures are taken from the summary line of the same run, so the test compares
    // the two reports with each other and does not fix the geometry. The groups are, in order,
    // outer point lines, inner zones, all point lines, the corridor's least and greatest distance,
    // and the permitted deviation.
    ASSERT_TRUE(std::regex_search(r.err, m,
                                  std::regex("summary: built; outer zone (\\d+) point lines, inner zones (\\d+), point "
                                             "lines in all (\\d+),.*corridor ([0-9.]+) to ([0-9.]+) m from the track, "
                                             "permitted deviation (\\d+) m\n")))
        << r.err;
    EXPECT_EQ(field(r.out, "input"), jsonString(Sample));
    EXPECT_EQ(field(r.out, "output"), jsonString(out));
    EXPECT_EQ(field(r.out, "status"), "\"built\"");
    EXPECT_EQ(field(r.out, "exit_status"), std::to_string(r.status));
    EXPECT_EQ(field(r.out, "outcome"), "\"completed\"");
    EXPECT_EQ(field(r.out, "file_written"), "true");
    EXPECT_EQ(field(r.out, "points"), "1500");
    EXPECT_EQ(field(r.out, "outer_point_lines"), m[1]);
    EXPECT_EQ(field(r.out, "inner_zones"), m[2]);
    EXPECT_EQ(field(r.out, "point_lines"), m[3]);
    EXPECT_EQ(field(r.out, "corridor_min_m"), m[4]);
    EXPECT_EQ(field(r.out, "corridor_max_m"), m[5]);
    EXPECT_EQ(field(r.out, "permitted_deviation_m"), m[6]);
    // No option sets the resolution or the band width in this run, so 30 and 20 are the defaults.
    EXPECT_EQ(field(r.out, "resolution"), "30");
    EXPECT_EQ(field(r.out, "band_width"), "20");
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\"seconds\": [0-9]+\\.[0-9]{3}\\}\n$"))) << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\"alerts\": \\[\\{\"kind\": \"too_many_vertices\", \"text\": \"export: [0-9]+ vertices, "
                          "more than --max-vertices 1\"\\}\\]")))
        << r.out;

    // A build that fails: its alert in the window's words, no corridor.
    const std::string farApart = dir.write(
        "far.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                   "0,2,255,Far apart,0,0,2,8421376\r\n2\r\n"
                   "  -60.000000,-170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:00\r\n"
                   "  60.000000, 170.000000,0, 0.0,45000.0, 01-Jan-23,00:00:01\r\n");
    // The two points lie 120 degrees of latitude and 340 of longitude apart, each within the valid
    // range, so the build ends at the size of the raster and not at a bad coordinate.
    const cli_process::Result failed = cli_process::runKeepingOutput(dir, {"--json", farApart, dir.path("f.plt")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(field(failed.out, "status"), "\"failed\"");
    EXPECT_EQ(field(failed.out, "exit_status"), "1");
    EXPECT_EQ(field(failed.out, "outcome"), "\"raster_too_large\"");
    EXPECT_EQ(field(failed.out, "corridor_min_m"), "null");
    EXPECT_TRUE(contains(failed.out, "{\"kind\": \"build\", \"text\": \"" + std::string(texts::RasterTooLarge) + "\"}]"))
        << failed.out;
}

TEST(CliBatch, OutDirWritesEachInputUnderTheNameTheWindowProposes)
{
    TempDir dir;
    // The folders are made beforehand because --out-dir takes only an existing one; a missing
    // folder is an error in the list test below.
    std::filesystem::create_directories(dir.path("zones"));
    std::filesystem::create_directories(dir.path("other"));
    const std::string grid = cityGrid(dir, "grid.plt");
    // These runs name their output themselves. Equal bytes later show that the proposed name
    // changes where the zone is written and nothing inside it.
    const Single sample = singleRun(dir, {"--no-inner", Sample, dir.path("s.plt")});
    const Single single = singleRun(dir, {"--no-inner", grid, dir.path("g.plt")});
    const cli_process::Result r =
        cli_process::runKeepingOutput(dir, {"--out-dir", dir.path("zones"), "--no-inner", "--json", Sample, grid});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.path("zones/POLYGON_sample.plt")), sample.bytes);
    EXPECT_EQ(readFile(dir.path("zones/POLYGON_grid.plt")), single.bytes);
    EXPECT_TRUE(contains(r.out, "{\"track\": 1, \"input\": " + jsonString(Sample) + ", \"output\": " +
                                    jsonString(inFolder(dir.path("zones"), "POLYGON_sample.plt")) +
                                    ", \"status\": \"built\""))
        << r.out;
    EXPECT_TRUE(contains(r.out, "{\"track\": 2, \"input\": " + jsonString(grid))) << r.out;

    // A list names its inputs alone then.
    const std::string list = dir.write("list.txt", Sample + " --band-width 10\n");
    // The field after the input is already an option here, where without --out-dir it would have
    // to be the output.
    EXPECT_EQ(cli_process::run(dir, {"--out-dir", dir.path("other"), "--batch", list}).status, 0);
    EXPECT_EQ(readFile(dir.path("other/POLYGON_sample.plt")),
              singleRun(dir, {"--band-width", "10", Sample, dir.path("t.plt")}).bytes);
}

TEST(CliBatch, ListErrorsNameTheirLineAndNothingIsBuilt)
{
    TempDir dir;
    const std::string a = dir.path("a.plt");
    std::filesystem::create_directories(dir.path("x"));
    // The same file name in a second folder: with --out-dir both inputs get the name
    // POLYGON_sample.plt, which the last case expects to be refused.
    const std::string sampleCopy = dir.path("x/sample.plt");
    std::filesystem::copy_file(Sample, sampleCopy);
    // Clashes are found by the file meant, not by its spelling: "/./a.plt" in the same folder is
    // a.plt. A line may not read what another line writes either, since the result would depend on
    // the order of the builds.
    const struct {
        std::vector<std::string> args;
        std::string list;
        // "L:" stands for the list's full path, put in below; the message has to contain this
        // text, not equal it.
        std::string error;
    } cases[] = {
        {{}, Sample + "\n", "L:1: expected INPUT and OUTPUT, then that track's own options"},
        {{}, Sample + " --band-width 10\n", "L:1: expected INPUT and OUTPUT"},
        {{}, "\n" + Sample + " " + a + " --bogus\n", "L:2: unknown option '--bogus'"},
        {{}, Sample + " " + a + " --band-width 99\n", "L:1: --band-width: expected a whole number from 4 to 42"},
        {{}, Sample + " \"" + a + "\n", "L:1: a quote is not closed"},
        {{}, Sample + " " + a + " --check " + Sample + "\n", "L:1: --check does not go with a batch"},
        {{}, Sample + " " + a + " --jobs 2\n", "L:1: --jobs goes on the command line"},
        {{}, Sample + " " + a + "\n" + Sample + " " + dir.dir() + "/./a.plt\n",
         "L:2: '" + dir.dir() + "/./a.plt' is written by L:1 too"},
        {{}, Sample + " " + a + "\n" + a + " " + dir.path("b.plt") + "\n", "L:2: '" + a + "' is written by L:1"},
        {{"--band-width", "3"}, Sample + " " + a + "\n", "L:1: --band-width: expected a whole number"},
        {{"--jobs", "0"}, Sample + " " + a + "\n", "--jobs: expected a whole number from 1 to 256, got '0'"},
        {{"--bogus"}, Sample + " " + a + "\n", "unknown option '--bogus'"},
        {{"--preview", dir.path("p.png")}, Sample + " " + a + "\n", "--preview does not go with a batch"},
        {{"--out-dir", dir.path("none")}, Sample + "\n", "--out-dir: '" + dir.path("none") + "' is no folder"},
        {{"--out-dir", dir.dir()}, Sample + "\n" + sampleCopy + "\n",
         "L:2: '" + inFolder(dir.dir(), "POLYGON_sample.plt") + "' is written by L:1 too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--batch", dir.write("L", c.list)});
        const cli_process::Result r = cli_process::run(dir, args);
        EXPECT_EQ(r.status, 2);
        // The list is named as it was given.
        std::string error = c.error;
        // The path put in ends in L and is followed by the colon, so it holds "L:" itself. The
        // search goes on after the path; from the same place it would find its own replacement for
        // ever.
        for (std::size_t at = error.find("L:"); at != std::string::npos;
             at = error.find("L:", at + dir.path("L").size()))
            error.replace(at, 1, dir.path("L"));
        EXPECT_TRUE(contains(r.err, "kordava-polygon-cli: " + error)) << r.err;
        EXPECT_FALSE(fileExists(a));
        EXPECT_FALSE(fileExists(dir.path("POLYGON_sample.plt")));
    }
    if (ogrBuilt()) {
        // A shapefile export is several files, each of them written.
        const cli_process::Result r = cli_process::run(
            dir, {"--batch", dir.write("L", Sample + " " + a + " --export " + dir.path("x.shp") + "\n" + Sample + " " +
                                                dir.path("x.dbf") + "\n")});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(contains(r.err, dir.path("L") + ":2: '" + dir.path("x.dbf") + "' is written by " +
                                        dir.path("L") + ":1 too"))
            << r.err;
    }
    const cli_process::Result noList = cli_process::run(dir, {"--batch", dir.path("no-list.txt")});
    EXPECT_EQ(noList.status, 2);
    EXPECT_TRUE(contains(noList.err, "--batch: cannot open '" + dir.path("no-list.txt") + "'")) << noList.err;

    std::vector<std::string> fields;
    std::string error;
    // Tabs and runs of spaces part the fields and leave no empty ones, also at the ends. Inside
    // quotes a backslash keeps the quote or backslash after it as a plain character.
    ASSERT_TRUE(splitListLine(" a\t\"b \\\"c\\\" \\\\d\"  e ", fields, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b \"c\" \\d", "e"}));
}

TEST(CliBatch, OnATerminalOneBarCountsTheTracksDoneAndEachTracksLinesStartAfterIt)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", Sample + " " + dir.path("a.plt") + "\n" + Sample + " " +
                                                       dir.path("b.plt") + "\n");
    platform::CapturedStream out, err;
    ASSERT_TRUE(out.stream() && err.stream());
    // Called in this process, since a child writing to a file or pipe has no terminal; the last
    // argument says to draw as on one. One job makes the order of the bars and lines certain.
    EXPECT_EQ(runCli({"--batch", list, "--jobs", "1"}, out.stream(), err.stream(), true), 0);
    const std::string lines = err.bytes();
    EXPECT_TRUE(contains(lines, "\r[" + std::string(40, ' ') + "] 0/2 tracks")) << lines;
    // The bar is 40 characters wide, so one track of two fills 20.
    EXPECT_TRUE(contains(lines, "\r[" + std::string(20, '#') + std::string(20, ' ') + "] 1/2 tracks")) << lines;
    // The bar is wiped before a line is printed: back to the start, 72 spaces, back again. "[", 40
    // characters, "] 1/2 tracks" make 53, so the blanks cover it all.
    EXPECT_TRUE(contains(lines, "\r" + std::string(72, ' ') + "\rtrack: 2 of 2: " + Sample + "\n")) << lines;
    EXPECT_TRUE(contains(lines, "\r" + std::string(72, ' ') + "\rbatch: 2 tracks: 2 built")) << lines;
    // A build's own bar is not drawn inside the batch's.
    EXPECT_FALSE(contains(lines, "%")) << lines;
}

#ifndef _WIN32
TEST(CliBatch, TheListCanComeFromStandardInput)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "# one track\n" + Sample + " " + dir.path("a.plt") + "\n");
    const std::string command = cli_process::shellQuote(KORDAVA_CLI_PATH) + " --batch - <" +
                                cli_process::shellQuote(list) + " 2>" + cli_process::shellQuote(dir.path("err"));
    // The shell is needed for the redirection. The result is a wait status, not an exit code, and
    // has to be taken apart with the macros.
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(dir.path("err"));
    EXPECT_TRUE(fileExists(dir.path("a.plt")));
}

TEST(CliBatch, AnInterruptStartsNoMoreTracksAndLeavesEveryFileWholeOrAbsent)
{
    TempDir dir;
    // Each build must last long enough for the signal to arrive while many of the 40 tracks are
    // still waiting; with a small grid the batch could finish first.
    const std::string grid = cli_process::generatedTrack(
        dir, "grid.plt", {.kind = trackgen::TrackKind::CityGrid, .pointCount = 10000, .spanDegrees = 0.1, .seed = 3},
        "Grid");
    const Single single = singleRun(dir, {grid, dir.path("single.plt")});
    ASSERT_EQ(single.status, 0) << single.err;
    constexpr int Tracks = 40;
    std::string list;
    for (int i = 1; i <= Tracks; ++i)
        list += grid + " " + dir.path("z" + std::to_string(i) + ".plt") + "\n";
    const std::string listFile = dir.write("list.txt", list);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        execl(KORDAVA_CLI_PATH, KORDAVA_CLI_PATH, "--batch", listFile.c_str(), "--jobs", "1", nullptr);
        // Reached only if the program could not be started. _exit leaves out the exit handlers and
        // the buffered output that the child copied from the test process.
        _exit(127);
    }
    // The read below ends only when every write end is closed. If the parent kept its own, the
    // loop would wait for ever.
    close(pipeEnds[1]);
    // Once the first track's lines are out, the batch is interrupted.
    std::string err;
    char buffer[4096];
    bool interrupted = false;
    // Reading goes on after the signal until the pipe closes, which collects the closing lines and
    // keeps the child from blocking on a full pipe.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        err.append(buffer, static_cast<std::size_t>(got));
        // The whole text so far is searched, as a read can end in the middle of the word. The flag
        // keeps it to one signal.
        if (!interrupted && contains(err, "\nsummary: ")) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must end by itself after the interrupt; death by the signal would fail here. Its
    // status is 130, which is 128 plus 2, the number of SIGINT.
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    EXPECT_TRUE(contains(err, "batch: interrupted: ")) << err;
    int built = 0;
    for (int i = 1; i <= Tracks; ++i) {
        const std::string path = dir.path("z" + std::to_string(i) + ".plt");
        if (!fileExists(path))
            continue;
        ++built;
        // A file that exists must be complete: the same bytes as the uninterrupted run.
        EXPECT_EQ(readFile(path), single.bytes) << path;
    }
    // At least one, because the signal is sent only after a first summary; fewer than 40, or the
    // interrupt stopped nothing.
    EXPECT_GE(built, 1);
    EXPECT_LT(built, Tracks);
    // Temporary files must be gone too, also that of a track stopped midway.
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        EXPECT_FALSE(contains(entry.path().filename().string(), "kordava-tmp")) << entry.path();
}
#endif
