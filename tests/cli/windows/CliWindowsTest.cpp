// The Windows command line and sender, run as a user runs them: names with
// backslashes and Cyrillic folders, Windows' ways of naming one file twice,
// what this build lacks, and the hand-over to a window of class
// TTrevantForm.
#include "platform/HandOverBlock.h"
#include "platform/Paths.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/windows/FileBytes.h"
#include "tests/support/windows/HostWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::TempDir;
using cli_process::contains;
using testing_support::backslashed;
using testing_support::fileBytes;
using testing_support::putFile;

// Starts the command line and the sender as separate processes and judges them by exit status,
// standard error and the exact bytes of the files they leave. The build tests compare files before
// and after a run, or with a build under a plain name. The sender is run first with no window to
// receive its block, then twice with a HostWindow that keeps each message for comparison.
TEST(CliWindows, ACyrillicFolderBuildsTheSameBytesAsAPlainOne)
{
    TempDir dir;
    const cli_process::Result plain = cli_process::run(dir, {cli_process::sample(), dir.path("plain.plt")});
    ASSERT_EQ(plain.status, 0) << plain.err;

    const std::string folder = backslashed(dir.dir()) + "\\Кордава полигон\\Маршруты";
    std::filesystem::create_directories(platform::fsPath(folder));
    putFile(folder + "\\трек.plt", fileBytes(cli_process::sample()));
    const std::string out = folder + "\\ПОЛИГОН трек.plt";
    const cli_process::Result r = cli_process::run(dir, {folder + "\\трек.plt", out, "--export", folder + "\\зоны.kml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fileBytes(out), fileBytes(dir.path("plain.plt")));
    // Both files come from the same program, so their equality says nothing about line ends; CR LF
    // is checked separately.
    EXPECT_NE(fileBytes(out).find("\r\n"), std::string::npos);
    EXPECT_TRUE(contains(r.err, "output: " + out + "\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "summary: built; outer zone 149 point lines, inner zones 12")) << r.err;
    EXPECT_TRUE(contains(fileBytes(folder + "\\зоны.kml"), "<Polygon>"));
    // Lines end as on Linux: standard error gets no CR of Windows' text mode.
    EXPECT_FALSE(contains(r.err, "\r")) << r.err;
}

TEST(CliWindows, AnOutputThatIsTheInputByAnotherSpellingIsRefused)
{
    TempDir dir;
    const std::string track = dir.write("Track.plt", fileBytes(cli_process::sample()));
    const std::string before = fileBytes(track);
    for (const std::string& out : {backslashed(track), dir.path("TRACK.PLT"), backslashed(dir.dir()) + "\\.\\track.plt"}) {
        const cli_process::Result r = cli_process::run(dir, {track, out});
        EXPECT_EQ(r.status, 2) << out << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "would overwrite the input track")) << r.err;
        // The refusal has to come before the output is opened, since opening it for writing would
        // already empty the track.
        EXPECT_EQ(fileBytes(track), before);
    }
}

TEST(CliWindows, WhatThisBuildLacksIsAUsageError)
{
    TempDir dir;
    const std::string gpx = dir.write("track.gpx", "<?xml version=\"1.0\"?><gpx></gpx>");
    const struct {
        std::vector<std::string> args;
        const char* names;
    } cases[] = {
        {{gpx, dir.path("out.plt")}, "needs GDAL"},
        {{"--export", dir.path("z.gpkg"), cli_process::sample(), dir.path("out.plt")}, "needs GDAL"},
        {{"--preview", dir.path("p.png"), cli_process::sample(), dir.path("out.plt")}, "needs Qt"},
    };
    for (const auto& c : cases) {
        const cli_process::Result r = cli_process::run(dir, c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, c.names)) << r.err;
        // The export and preview rows have a readable track, so a missing out.plt shows that the
        // run was refused before building, not after.
        EXPECT_FALSE(std::filesystem::exists(platform::fsPath(dir.path("out.plt"))));
    }
}

TEST(CliWindows, ABuildThatWritesNoZoneKeepsTheEarlierFile)
{
    TempDir dir;
    const std::string empty = dir.write("empty.plt", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n"
                                                     "Altitude is in Feet\r\nReserved 3\r\n0,2,255,t,0,0,2,8421376\r\n0\r\n");
    const std::string out = dir.write("out.plt", "earlier\r\n");
    const cli_process::Result r = cli_process::run(dir, {empty, out});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "Файл не записан, прежний сохранён")) << r.err;
    EXPECT_EQ(fileBytes(out), "earlier\r\n");
    // Counting the entries catches a leftover temporary whatever its name.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        ++files;
    EXPECT_EQ(files, 3u) << "a temporary was left"; // empty.plt, out.plt, stderr.txt
}

TEST(CliWindows, TheSenderHandsTheTracksRecordsToTheWindow)
{
    TempDir dir;
    {
        // This run must come before the HostWindow below exists, or the sender would find a window
        // to send to.
        const cli_process::Result none =
            cli_process::run(dir, {"--device", "17", cli_process::sample()}, "", KORDAVA_SEND_TRACK_PATH);
        EXPECT_EQ(none.status, 1) << none.err;
        EXPECT_TRUE(contains(none.err, "TTrevantForm")) << none.err;
    }
    testing_support::HostWindow window(0);
    ASSERT_TRUE(window.created());
    const cli_process::Result sent =
        cli_process::run(dir, {"--device", "17", cli_process::sample()}, "", KORDAVA_SEND_TRACK_PATH);
    ASSERT_EQ(sent.status, 0) << sent.err;
    // 1013 is no multiple of the 20-byte record (50 records leave 13 bytes over), so the block
    // arrives whole only if --raw passes bytes on without treating them as records.
    const std::string block = dir.write("block.bin", std::string(1013, '\x5A'));
    const cli_process::Result raw =
        cli_process::run(dir, {"--device", "-1", "--raw", block}, "", KORDAVA_SEND_TRACK_PATH);
    ASSERT_EQ(raw.status, 0) << raw.err;

    const auto got = window.messages();
    // Exactly two: the run without a window delivered nothing. The assertion also guards the
    // indexing that follows.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].dwData, 17u);
    // Checked before the first record is decoded, so the decoder never reads past a short block.
    ASSERT_EQ(got[0].block.size(), 1500u * platform::HandOverRecordSize);
    // The sample's first point: 55.743877 N, 37.609689 E.
    const platform::HandOverPoint first = platform::readHandOverRecord(got[0].block.data());
    EXPECT_NEAR(first.latitude, 55.743877, 1e-9);
    EXPECT_NEAR(first.longitude, 37.609689, 1e-9);
    // Device -1 arrives as its 32-bit pattern; a sign extended to 64 bits would not match.
    EXPECT_EQ(got[1].dwData, 0xFFFFFFFFu);
    EXPECT_EQ(got[1].block, std::vector<unsigned char>(1013, 0x5A));
}
