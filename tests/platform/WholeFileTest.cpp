// Files published whole, and files told apart by identity.
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Folder = testing_support::TempDir;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Runs `body` in a child whose files may grow to `limit` bytes; the child's
// exit status is body's result.
int underSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &capped);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SameFile, TellsFilesApartByIdentityNotByName)
{
    Folder f;
    writeAll(f.path("track.plt"), "x");
    writeAll(f.path("other.plt"), "y");
    fs::create_directory(f.path("sub"));
    fs::create_symlink(f.path("track.plt"), f.path("link.plt"));
    fs::create_hard_link(f.path("track.plt"), f.path("hard.plt"));
    fs::create_directory_symlink(f.path("sub"), f.path("alias"));
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {f.path("track.plt"), f.path("track.plt"), true},
        {f.path("track.plt"), f.dir() + "/./sub/../track.plt", true},
        {f.path("track.plt"), f.path("link.plt"), true},
        {f.path("track.plt"), f.path("hard.plt"), true},
        {f.path("track.plt"), f.path("other.plt"), false},
        // Neither exists yet: the same place through a symlinked folder.
        {f.path("sub/new.wkt"), f.path("alias/new.wkt"), true},
        {f.path("sub/new.wkt"), f.dir() + "/sub/./new.wkt", true},
        {f.path("sub/new.wkt"), f.path("sub/new.kml"), false},
        {f.path("track.plt"), f.path("sub/track.plt"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::sameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(platform::sameFile(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
    // A bare name is found in the working folder.
    const fs::path before = fs::current_path();
    fs::current_path(f.dir());
    EXPECT_TRUE(platform::sameFile("track.plt", f.path("track.plt")));
    EXPECT_TRUE(platform::sameFile("./new.plt", f.path("new.plt")));
    fs::current_path(before);
}

TEST(WholeFile, TargetChangesOnlyWhenPublishedAndKeepsItsPermissions)
{
    Folder f;
    const std::string target = f.path("out.plt");
    writeAll(target, "earlier");
    ::chmod(target.c_str(), 0640);

    {
        platform::WholeFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(file.existed());
        std::fputs("new text", file.stream());
        std::fflush(file.stream());
        // Until published, the target holds what it held.
        EXPECT_EQ(readAll(target), "earlier");
        EXPECT_EQ(namesIn(f.dir()).size(), 2u);
        file.discard();
    }
    EXPECT_EQ(readAll(target), "earlier");
    EXPECT_EQ(namesIn(f.dir()), std::vector<std::string>{"out.plt"});

    int error = 0;
    ASSERT_TRUE(platform::writeWholeFile(target, "new text", error));
    EXPECT_EQ(readAll(target), "new text");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(namesIn(f.dir()), std::vector<std::string>{"out.plt"});

    // A new file gets the bits any new file gets.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(platform::writeWholeFile(f.path("fresh.plt"), "x", error));
    ::umask(mask);
    EXPECT_EQ(modeOf(f.path("fresh.plt")), 0644u);
}

TEST(WholeFile, SymlinkedTargetIsWrittenWhereTheLinkLeads)
{
    Folder f;
    fs::create_directory(f.path("real"));
    writeAll(f.path("real/out.plt"), "earlier");
    fs::create_symlink(f.path("real/out.plt"), f.path("link.plt"));
    int error = 0;
    ASSERT_TRUE(platform::writeWholeFile(f.path("link.plt"), "new", error));
    EXPECT_TRUE(fs::is_symlink(f.path("link.plt")));
    EXPECT_EQ(readAll(f.path("real/out.plt")), "new");
}

TEST(WholeFile, StaleTemporaryOfAKilledWriterGoesWithTheNextWrite)
{
    Folder f;
    // A writer killed mid-write: its process is gone, its temporary stays.
    const pid_t killed = ::fork();
    if (killed == 0) {
        platform::WholeFile file(f.path("out.plt"));
        if (file.open()) {
            std::fputs("torn li", file.stream());
            std::fflush(file.stream());
        }
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string stale = ".out.plt.kordava-tmp-" + std::to_string(killed);
    EXPECT_EQ(namesIn(f.dir()), std::vector<std::string>{stale});

    // One of a process that still runs (the first process) is not ours to take.
    const std::string live = ".out.plt.kordava-tmp-1";
    writeAll(f.path(live), "busy");
    // Names that only look alike stay too.
    writeAll(f.path(".out.plt.kordava-tmp-x1"), "");
    writeAll(f.path(".other.plt.kordava-tmp-" + std::to_string(killed)), "");

    int error = 0;
    ASSERT_TRUE(platform::writeWholeFile(f.path("out.plt"), "whole", error));
    EXPECT_EQ(readAll(f.path("out.plt")), "whole");
    EXPECT_EQ(namesIn(f.dir()), (std::vector<std::string>{".other.plt.kordava-tmp-" + std::to_string(killed), live,
                                                          ".out.plt.kordava-tmp-x1", "out.plt"}));
}

TEST(WholeFile, FailedWritesAreReportedAndLeaveTheEarlierFile)
{
    Folder f;
    const std::string target = f.path("out.geojson");
    writeAll(target, "earlier");
    const std::string big(64 * 1024, 'z');
    // The size limit cuts the temporary; nothing torn is published.
    const int code = underSizeLimit(1000, [&] {
        int error = 0;
        return platform::writeWholeFile(target, big, error) ? 0 : error;
    });
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(readAll(target), "earlier");
    EXPECT_EQ(namesIn(f.dir()), std::vector<std::string>{"out.geojson"});

    // A device is written in place.
    int error = 0;
    EXPECT_FALSE(platform::writeWholeFile("/dev/full", "x", error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(platform::writeFailureText(ENOSPC), "Запись: нет места на диске");

    EXPECT_FALSE(platform::writeWholeFile(f.path("no/such/folder/out.kml"), "x", error));
    EXPECT_EQ(error, ENOENT);
}

TEST(WholeFile, WritableFileInAClosedFolderIsWrittenInPlace)
{
    if (::getuid() != 0 && ::access("/", W_OK) != 0)
        GTEST_SKIP() << "needs a user that may change to another (root)";
    Folder f;
    const std::string target = f.path("fail.ini");
    writeAll(target, "earlier");
    ::chmod(target.c_str(), 0666);
    ::chmod(f.dir().c_str(), 0755);
    // Another user may write the file but not the folder.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        int error = 0;
        ::_exit(platform::writeWholeFile(target, "saved", error) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(target), "saved");
    EXPECT_EQ(namesIn(f.dir()), std::vector<std::string>{"fail.ini"});
}
