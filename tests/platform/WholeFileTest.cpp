// Files published whole, and files told apart by identity.
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "platform/WholeFileSet.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

namespace {

// Runs `body` as the user nobody, in a child; its exit status is body's
// result (99: the user could not be taken on).
int asNobody(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uid_t ownerOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_uid;
}

} // namespace

// What a writer may not or cannot replace stays as it was, with the cause;
// what it may is written where the name leads and keeps its owner.
TEST(WholeFile, TargetsThatCannotBeReplacedKeepWhatTheyHold)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs a user that may change to another (root)";
    Folder f;
    ::chmod(f.dir().c_str(), 0777); // nobody may make files here
    fs::create_directory(f.path("closed"));
    ::chmod(f.path("closed").c_str(), 0755);
    const struct {
        const char* name;
        std::string target;
        std::function<void()> setUp;
        int error;        // 0: written
        std::string file; // where the bytes are looked for
        std::string bytes;
    } cases[] = {
        // Without the check a rename would replace them all the same.
        {"read-only file of our own", f.path("ro.plt"),
         [&] {
             writeAll(f.path("ro.plt"), "earlier");
             ::chown(f.path("ro.plt").c_str(), 65534, 65534);
             ::chmod(f.path("ro.plt").c_str(), 0444);
         },
         EACCES, f.path("ro.plt"), "earlier"},
        {"someone else's file", f.path("root.plt"), [&] { writeAll(f.path("root.plt"), "earlier"); ::chmod(f.path("root.plt").c_str(), 0644); },
         EACCES, f.path("root.plt"), "earlier"},
        {"folder in the file's place", f.path("sub"), [&] { fs::create_directory(f.path("sub")); ::chmod(f.path("sub").c_str(), 0777); },
         EISDIR, "", ""},
        {"missing folder", f.path("none/out.plt"), [] {}, ENOENT, "", ""},
        {"closed folder, no file", f.path("closed/new.plt"), [] {}, EACCES, "", ""},
        // A dangling link names the file to make; the link stays a link.
        {"dangling symlink", f.path("link.plt"), [&] { fs::create_symlink("made.plt", f.path("link.plt")); },
         0, f.path("made.plt"), "new"},
        // Someone else's file that we may write is written in place: a
        // rename would make it ours.
        {"someone else's writable file", f.path("shared.plt"), [&] { writeAll(f.path("shared.plt"), "earlier"); ::chmod(f.path("shared.plt").c_str(), 0666); },
         0, f.path("shared.plt"), "new"},
    };
    for (const auto& c : cases) {
        c.setUp();
        const int code = asNobody([&] {
            int error = 0;
            return platform::writeWholeFile(c.target, "new", error) ? 0 : error;
        });
        EXPECT_EQ(code, c.error) << c.name;
        if (!c.file.empty()) {
            EXPECT_EQ(readAll(c.file), c.bytes) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_symlink(f.path("link.plt")));
    EXPECT_EQ(ownerOf(f.path("shared.plt")), 0u);
    for (const std::string& name : namesIn(f.dir()))
        EXPECT_EQ(name.find("kordava-tmp"), std::string::npos) << name;
    EXPECT_EQ(platform::failureCause(EISDIR), "это папка");

    // Root replaces someone else's file and gives it back to its owner.
    writeAll(f.path("nobody.plt"), "earlier");
    ::chown(f.path("nobody.plt").c_str(), 65534, 65534);
    int error = 0;
    ASSERT_TRUE(platform::writeWholeFile(f.path("nobody.plt"), "new", error));
    EXPECT_EQ(readAll(f.path("nobody.plt")), "new");
    EXPECT_EQ(ownerOf(f.path("nobody.plt")), 65534u);
}

TEST(WholeFile, InPlaceWriteThatIsNotPublishedKeepsTheEarlierContents)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs a user that may change to another (root)";
    Folder f;
    const std::string target = f.path("out.plt");
    writeAll(target, "earlier contents");
    ::chmod(target.c_str(), 0666);
    ::chmod(f.dir().c_str(), 0755);
    const int code = asNobody([&] {
        platform::WholeFile file(target);
        if (!file.open() || !file.inPlace())
            return 1;
        std::fputs("a build that came to nothing", file.stream());
        file.close();
        file.discard();
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readAll(target), "earlier contents");
}

// ---- sets ----

namespace {

const char* const SetNames[] = {"a.shx", "a.dbf", "a.prj", "a.shp"};

// The set as it stands: each member's bytes, "-" for one that is not there.
std::vector<std::string> setIn(const Folder& f)
{
    std::vector<std::string> bytes;
    for (const char* name : SetNames)
        bytes.push_back(fs::exists(f.path(name)) ? readAll(f.path(name)) : "-");
    return bytes;
}

std::vector<platform::SetMember> setOf(const Folder& f, const std::string& tag)
{
    std::vector<platform::SetMember> members;
    for (const char* name : SetNames)
        members.push_back({f.path(name), tag + " " + name});
    return members;
}

// An earlier set without a .prj, and no other file.
std::vector<std::string> earlierSet(const Folder& f)
{
    for (const char* name : SetNames)
        fs::remove(f.path(name));
    for (const char* name : {"a.shx", "a.dbf", "a.shp"})
        writeAll(f.path(name), std::string("old ") + name);
    return setIn(f);
}

std::vector<std::string> setNames()
{
    std::vector<std::string> names(std::begin(SetNames), std::end(SetNames));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(WholeFileSet, AFailedRenameLeavesTheEarlierSet)
{
    Folder f;
    for (std::size_t at = 0; at < std::size(SetNames); ++at) {
        const std::vector<std::string> earlier = earlierSet(f);
        int error = 0;
        std::string failed;
        const bool written = platform::writeWholeSet(setOf(f, "new"), error, failed,
                                                     [&](std::size_t member) { return member == at ? EIO : 0; });
        EXPECT_FALSE(written) << at;
        EXPECT_EQ(error, EIO) << at;
        EXPECT_EQ(failed, f.path(SetNames[at])) << at;
        EXPECT_EQ(setIn(f), earlier) << "failed before rename " << at;
        std::vector<std::string> left = namesIn(f.dir());
        left.insert(left.end(), "a.prj"); // the earlier set has none
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, setNames()) << "no temporary, second name or journal stays";
    }
    int error = 0;
    std::string failed;
    ASSERT_TRUE(platform::writeWholeSet(setOf(f, "new"), error, failed));
    EXPECT_EQ(setIn(f), (std::vector<std::string>{"new a.shx", "new a.dbf", "new a.prj", "new a.shp"}));
    EXPECT_EQ(namesIn(f.dir()), setNames());
}

// A process killed between two renames leaves a mixed set and its journal;
// the next publish of the set, or a reader's repair, puts the earlier set
// back first.
TEST(WholeFileSet, ASetLeftHalfRenamedIsRepaired)
{
    Folder f;
    const std::vector<std::string> fresh{"third a.shx", "third a.dbf", "third a.prj", "third a.shp"};
    for (std::size_t at = 1; at < std::size(SetNames); ++at) {
        for (const bool byPublish : {false, true}) {
            const std::vector<std::string> earlier = earlierSet(f);
            const pid_t killed = ::fork();
            if (killed == 0) {
                int error = 0;
                std::string failed;
                platform::writeWholeSet(setOf(f, "new"), error, failed, [&](std::size_t member) {
                    if (member == at)
                        ::raise(SIGKILL);
                    return 0;
                });
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(killed, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            const std::string name = "killed before rename " + std::to_string(at) + (byPublish ? ", published" : ", repaired");
            // Mixed: the member before the kill is new, the one after it not.
            const std::vector<std::string> mixed = setIn(f);
            EXPECT_EQ(mixed[at - 1], std::string("new ") + SetNames[at - 1]) << name;
            EXPECT_EQ(mixed[at], earlier[at]) << name;
            EXPECT_TRUE(fs::exists(f.path(".a.shp.kordava-set-" + std::to_string(killed)))) << name;

            int error = 0;
            std::string failed;
            if (byPublish) {
                ASSERT_TRUE(platform::writeWholeSet(setOf(f, "third"), error, failed)) << name;
                EXPECT_EQ(setIn(f), fresh) << name;
                EXPECT_EQ(namesIn(f.dir()), setNames()) << name;
            } else {
                EXPECT_TRUE(platform::repairSet(f.path("a.shp"))) << name;
                EXPECT_EQ(setIn(f), earlier) << name;
                std::vector<std::string> left = namesIn(f.dir());
                left.insert(left.end(), "a.prj");
                std::sort(left.begin(), left.end());
                EXPECT_EQ(left, setNames()) << name;
            }
        }
    }
    // A journal of a process that still runs is not ours to undo.
    earlierSet(f);
    writeAll(f.path(".a.shp.kordava-set-1"), "kordava-set 1\n" + f.path("a.shp") + std::string(1, '\0') +
                                                  f.path("x") + std::string(1, '\0') + std::string(1, '\0'));
    EXPECT_TRUE(platform::repairSet(f.path("a.shp")));
    EXPECT_TRUE(fs::exists(f.path("a.shp")));
}

TEST(WholeFileSet, AFullDiskLeavesTheEarlierSetUntouched)
{
    Folder f;
    const std::vector<std::string> earlier = earlierSet(f);
    std::vector<platform::SetMember> big = setOf(f, "new");
    big[2].bytes.assign(64 * 1024, 'p'); // the .prj does not fit
    const int code = underSizeLimit(1000, [&] {
        int error = 0;
        std::string failed;
        return platform::writeWholeSet(big, error, failed) ? 0 : error;
    });
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(setIn(f), earlier);
    EXPECT_EQ(namesIn(f.dir()), (std::vector<std::string>{"a.dbf", "a.shp", "a.shx"}));
}
