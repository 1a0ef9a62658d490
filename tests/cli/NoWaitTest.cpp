// A pipe (FIFO) in any role of a run is refused at once: opened for reading
// it waits for a writer, for writing for a reader, and either way the run
// used to hang for ever. A watchdog kills a run that hangs all the same.
#include "builder/Texts.h"
#include "formats/OgrFormats.h"
#include "platform/FileKind.h"
#include "platform/WholeFile.h"
#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;
using cli_process::contains;

namespace {

// Long past any run of these, short of the test's own timeout.
const std::string Watchdog = "timeout -s KILL 60";

} // namespace

TEST(NoWait, PipeInEveryRoleIsRefusedAtOnce)
{
    TempDir dir;
    const std::string& sample = cli_process::sample();
    const std::string fifoAlert = platform::notAFileText("канал (FIFO)");
    const std::string writeAlert = platform::writeFailureText(platform::NotAFile);
    const struct {
        const char* role;
        const char* fifo; // the pipe's name in the folder
        std::vector<std::string> args; // "FIFO" stands for the pipe
        int status;
        std::vector<std::string> said;
        bool gdal = false;
    } cases[] = {
        {"input", "track.plt", {"FIFO", "out.plt"}, 1, {"input: Не открыт входной файл\nalert: " + fifoAlert + "\n"}},
        {"gpx input", "track.gpx", {"FIFO", "out.plt"}, 1, {"input: Не открыт входной файл\nalert: " + fifoAlert + "\n"},
         true},
        {"gpx input, auto resolution", "auto.gpx", {"--resolution", "auto", "FIFO", "out.plt"}, 1,
         {"input: Не открыт входной файл\nalert: " + fifoAlert + "\n"}, true},
        {"output", "out.plt", {sample, "FIFO"}, 1,
         {"output: " + texts::outputNotCreated("out.plt", platform::failureCause(platform::NotAFile)) +
              "\nalert: " + writeAlert + "\n",
          "summary: failed"}},
        {"export", "zones.geojson", {"--export", "FIFO", sample, "out.plt"}, 1,
         {"alert: export: cannot write " + dir.path("zones.geojson") + ": " + writeAlert + "\n", "summary: built"}},
        {"GDAL export", "zones.gpkg", {"--export", "FIFO", sample, "out.plt"}, 1,
         {"alert: export: cannot write " + dir.path("zones.gpkg") + ": " + writeAlert + "\n", "summary: built"}, true},
        {"preview", "picture.png", {"--preview", "FIFO", sample, "out.plt"}, 1,
         {"alert: preview: cannot write " + dir.path("picture.png") + ": " + writeAlert + "\n", "summary: built"}},
        {"received block", "block.bin", {"--received", "FIFO", "--device", "7", "out.plt"}, 2,
         {"--received: cannot open " + dir.path("block.bin") + ": " + fifoAlert + "\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        if (c.gdal && !ogrBuilt())
            continue;
        const std::string fifo = dir.path(c.fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg == "FIFO" ? fifo : arg == "out.plt" ? dir.path("out.plt") : arg);
        const cli_process::Result r = cli_process::run(dir, args, Watchdog);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& text : c.said)
            EXPECT_TRUE(contains(r.err, text)) << text << "\n" << r.err;
        struct stat info {};
        EXPECT_TRUE(::lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the pipe was replaced";
        std::remove(fifo.c_str());
        std::remove(dir.path("out.plt").c_str());
    }
}
