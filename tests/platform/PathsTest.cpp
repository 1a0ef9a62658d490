/*
 * Checks how a path splits into folder and name, what the program's own folder looks like, and how
 * a long name is shortened to fit a width. The shortening cases run from the widest limit to the
 * narrowest, so each table reads as the order in which parts are given up. Width comes from a
 * callback that counts bytes, which makes the limits plain string lengths, independent of any
 * font.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, FolderAndNameParts)
{
    EXPECT_EQ(platform::extractFilePath("/a/b/c.plt"), "/a/b/");
    EXPECT_EQ(platform::extractFileName("/a/b/c.plt"), "c.plt");
    EXPECT_EQ(platform::extractFilePath("c.plt"), "");
    EXPECT_EQ(platform::extractFileName("c.plt"), "c.plt");
    // A trailing delimiter makes the whole string the folder and leaves the name empty. In each
    // case here folder plus name gives the input back.
    EXPECT_EQ(platform::extractFilePath("/a/b/"), "/a/b/");
    EXPECT_EQ(platform::extractFileName("/a/b/"), "");
}

TEST(Paths, ExecutableFolderEndsWithDelimiter)
{
    const std::string folder = platform::executableFolder();
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), platform::PathDelimiter);
    EXPECT_TRUE(platform::directoryExists(folder));
}

TEST(Paths, MinimizeNameDropsOneFolderPerStep)
{
    // One pixel per character.
    const platform::TextWidth width = [](const std::string& s) { return static_cast<int>(s.size()); };
    const std::string name = "/alpha/beta/gamma/file.plt"; // 26 characters
    // Limit 25 drops "alpha", giving 24 characters, which also fits 24; at 23 "beta" goes too,
    // giving 19. The bare file name is the floor: limit 3 still returns all 8 characters.
    const struct {
        int limit;
        const char* expected;
    } cases[] = {
        {26, "/alpha/beta/gamma/file.plt"},
        {25, "/.../beta/gamma/file.plt"},
        {24, "/.../beta/gamma/file.plt"},
        {23, "/.../gamma/file.plt"},
        {18, "/.../file.plt"},
        {12, ".../file.plt"},
        {11, "file.plt"},
        {3, "file.plt"},
    };
    for (const auto& c : cases) {
        // Shortened names are joined with the platform's own delimiter.
        std::string expected = c.expected;
        for (char& ch : expected)
            if (ch == '/' && expected != name)
                ch = platform::PathDelimiter;
        EXPECT_EQ(platform::minimizeName(name, c.limit, width), expected) << "limit " << c.limit;
    }
    // Text without any folder, well under the limit, comes back unchanged.
    EXPECT_EQ(platform::minimizeName("Не открыт входной файл", 500, width), "Не открыт входной файл");
}

#ifdef _WIN32
TEST(Paths, MinimizeNameKeepsTheDriveUntilOnlyTheDotsAreLeft)
{
    const platform::TextWidth width = [](const std::string& s) { return static_cast<int>(s.size()); };
    const std::string name = "C:\\alpha\\beta\\gamma\\file.plt"; // 28 characters
    // At 27 the result has 26 characters. The drive stays down to limit 20, where 15 are left; at
    // 14 it goes, leaving 12.
    const struct {
        int limit;
        const char* expected;
    } cases[] = {
        {28, "C:\\alpha\\beta\\gamma\\file.plt"},
        {27, "C:\\...\\beta\\gamma\\file.plt"},
        {25, "C:\\...\\gamma\\file.plt"},
        {20, "C:\\...\\file.plt"},
        {14, "...\\file.plt"},
        {11, "file.plt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::minimizeName(name, c.limit, width), c.expected) << "limit " << c.limit;
}
#endif
