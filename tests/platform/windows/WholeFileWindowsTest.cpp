// Publishing on Windows: the temporary beside the target, MoveFileExW over
// it, the earlier file kept when nothing is published, names in UTF-16.
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "platform/WindowsText.h"
#include "tests/support/TempDir.h"
#include "tests/support/windows/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

using testing_support::TempDir;
using testing_support::backslashed;
using testing_support::fileBytes;
using testing_support::putFile;

namespace {

// The names in a folder, as UTF-8.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platform::fsPath(folder)))
        names.push_back(platform::utf8Name(entry.path().filename()));
    // The order in which directory_iterator yields entries is unspecified, so the names are sorted
    // before the tests compare them with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(WholeFileWindows, PublishReplacesTheEarlierFileInACyrillicFolderAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string folder = dir.dir() + "\\Кордава полигон\\Маршруты";
    // create_directories returns true only when it made a folder, so this also shows that the path
    // did not exist before.
    ASSERT_TRUE(std::filesystem::create_directories(platform::fsPath(folder)));
    const std::string target = folder + "\\ПОЛИГОН.plt";
    putFile(target, "earlier\r\n");

    int error = 0;
    ASSERT_TRUE(platform::writeWholeFile(target, "new\r\nbytes\r\n", error)) << error;
    // The comparison covers line endings: a stream in text mode would turn each \r\n passed in
    // into \r\r\n.
    EXPECT_EQ(fileBytes(target), "new\r\nbytes\r\n");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"ПОЛИГОН.plt"});

    // The same through the other slash and another case of the name.
    ASSERT_TRUE(platform::writeWholeFile(dir.dir() + "/Кордава полигон/Маршруты/полигон.plt", "third", error));
    // Read back through the first spelling: the bytes written under the lower-case name must have
    // landed in the same file, and the count of one rules out a second file beside it.
    EXPECT_EQ(fileBytes(target), "third");
    EXPECT_EQ(entries(folder).size(), 1u);
}

TEST(WholeFileWindows, WhatIsNotPublishedLeavesTheEarlierFileAsItWas)
{
    TempDir dir;
    const std::string target = dir.path("out.plt");
    putFile(target, "earlier\r\n");
    {
        // Each block ends its WholeFile before the next one opens the same target and before the
        // folder is listed. The first gives up explicitly, the second leaves it to the destructor,
        // and both must remove their temporary.
        platform::WholeFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(file.existed());
        EXPECT_FALSE(file.inPlace());
        EXPECT_FALSE(file.temporaryName().empty());
        std::fputs("half a file", file.stream());
        file.discard();
    }
    {
        platform::WholeFile file(target);
        ASSERT_TRUE(file.open());
        std::fputs("never published", file.stream());
        // goes out of scope unpublished, as a build that threw
    }
    EXPECT_EQ(fileBytes(target), "earlier\r\n");
    // A temporary left by either block would appear here as a second name.
    EXPECT_EQ(entries(dir.dir()), std::vector<std::string>{"out.plt"});
}

TEST(WholeFileWindows, TemporariesOfEndedProcessesGoWithTheNextWrite)
{
    TempDir dir;
    const std::string target = dir.path("z.kml");
    const std::string self = std::to_string(::GetCurrentProcessId());
    // The number after the last hyphen is compared with process ids. This one and the next are
    // leftovers for the target being written, and both must go, even though the process named by
    // the second is still running.
    putFile(dir.path(".z.kml.kordava-tmp-4294967295"), "left by a process that ended"); // no such process id
    putFile(dir.path(".z.kml.kordava-tmp-" + self), "left by this very process");
    // The prefix matches but the ending is not a number, so the cleanup must keep it.
    putFile(dir.path(".z.kml.kordava-tmp-notes"), "not a temporary");
    putFile(dir.path(".other.kml.kordava-tmp-4294967295"), "another target's");
    int error = 0;
    ASSERT_TRUE(platform::writeWholeFile(target, "<kml/>", error));
    // In sorted order the dot comes before any letter and .o before .z, which puts the target
    // last.
    EXPECT_EQ(entries(dir.dir()), (std::vector<std::string>{".other.kml.kordava-tmp-4294967295",
                                                            ".z.kml.kordava-tmp-notes", "z.kml"}));
}

TEST(WholeFileWindows, FailuresAreNamedAndADeviceIsWrittenInPlace)
{
    TempDir dir;
    int error = 0;
    EXPECT_FALSE(platform::writeWholeFile(dir.path("no such folder\\out.plt"), "x", error));
    // The text is made from the code the failed call left in error, so it must be read before the
    // next write reuses the variable.
    EXPECT_EQ(platform::writeFailureText(error), "Запись: нет такой папки");

    // A folder where the file should be: nothing is written over it.
    std::filesystem::create_directory(platform::fsPath(dir.path("taken.plt")));
    EXPECT_FALSE(platform::writeWholeFile(dir.path("taken.plt"), "x", error));
    EXPECT_TRUE(std::filesystem::is_directory(platform::fsPath(dir.path("taken.plt"))));

    platform::WholeFile device("NUL");
    ASSERT_TRUE(device.open());
    EXPECT_TRUE(device.direct());
    std::fputs("gone", device.stream());
    // A device has no earlier file to replace, yet publish must still report success, so callers
    // can treat it like an ordinary target.
    EXPECT_TRUE(device.publish()) << device.error();
}

TEST(WholeFileWindows, SameFileSeesThroughWindowsSpellings)
{
    TempDir dir;
    putFile(dir.path("Track.plt"), "track");
    putFile(dir.path("other.plt"), "other");
    // The new name comes first and the existing file second. The link gives one file two unrelated
    // names, so comparing spellings alone cannot match them.
    ASSERT_TRUE(::CreateHardLinkW(platform::windows::widen(dir.path("hard.plt")).c_str(),
                                  platform::windows::widen(dir.path("Track.plt")).c_str(), nullptr));
    // Existing files can be matched by identity, but new.plt and NEW.plt have none yet, so that
    // pair must be matched by folder and name without regard to case.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {dir.path("Track.plt"), backslashed(dir.path("Track.plt")), true},
        {dir.path("Track.plt"), dir.path("TRACK.PLT"), true},
        {dir.path("Track.plt"), dir.dir() + "\\.\\Track.plt", true},
        {dir.path("Track.plt"), dir.path("hard.plt"), true},
        {dir.path("new.plt"), dir.dir() + "\\NEW.plt", true}, // neither exists yet
        {dir.path("Track.plt"), dir.path("other.plt"), false},
        {dir.path("Track.plt"), dir.path("new.plt"), false},
    };
    // Both orders are checked because the answer must not depend on which argument is the missing
    // file, as with Track.plt and new.plt.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::sameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(platform::sameFile(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}
