// kordava-send-track --write: the block the host would hand over, as a file
// the command line's --received builds from.
#include "tests/cli/CliProcess.h"

#include "platform/HandOverBlock.h"

#include <gtest/gtest.h>

#include <string>

using cli_process::contains;
using testing_support::TempDir;

// Runs the sender to put a track's records in a file, decodes the first record, then gives the
// file to the command line and expects the same 1500 points and device number back. The second
// test aims the block at a folder that does not exist and expects an error.
TEST(SendTrack, WritesTheBlockItWouldSendAndTheCommandLineBuildsIt)
{
    TempDir dir;
    const std::string block = dir.path("block.bin");
    const cli_process::Result written = cli_process::detail::run(
        dir, {"--device", "17", "--write", block, cli_process::sample()}, "", KORDAVA_SEND_TRACK_PATH, false);
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string bytes = testing_support::readFile(block);
    // The sample's 1500 points, 20 bytes each; the first is its first point.
    ASSERT_EQ(bytes.size(), 1500 * platform::HandOverRecordSize);
    // The exact size, 1500 × 20 = 30000 bytes, is asserted first, so there is a whole record to
    // decode here.
    const platform::HandOverPoint first = platform::readHandOverRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
    EXPECT_NEAR(first.latitude, 55.743877, 1e-9);
    EXPECT_NEAR(first.longitude, 37.609689, 1e-9);

    // The block is records with no header before them, so the device number is given again.
    const cli_process::Result built =
        cli_process::run(dir, {"--received", block, "--device", "17", dir.path("out.plt")});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(contains(built.err, "Принято 1500 точек. Прибор № 17.")) << built.err;
}

TEST(SendTrack, AnUnwritableBlockIsAnError)
{
    TempDir dir;
    const cli_process::Result r = cli_process::detail::run(
        dir, {"--write", dir.path("no-such-folder/block.bin"), cli_process::sample()}, "", KORDAVA_SEND_TRACK_PATH,
        false);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "cannot write")) << r.err;
}
