// What a user's file may be: a regular file always; a device only where we
// take it on purpose; a pipe or a socket never, however it is reached.
#include "platform/FileKind.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

using platform::FileUse;

TEST(FileKind, OnlyFilesAndTheDevicesWeMeanAreOpened)
{
    testing_support::TempDir dir;
    const std::string file = dir.write("track.plt", "x");
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.path("link");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    const std::string socketPath = dir.path("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        bool read, write; // opened for reading, for writing
    } cases[] = {
        {file, true, true},
        {"/dev/null", true, true},
        // An endless track and a terminal are no track; an output to any
        // character device is written as asked (/dev/full: a full disk).
        {"/dev/zero", false, true},
        {"/dev/full", false, true},
        {fifo, false, false},
        {link, false, false},
        {socketPath, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string refusal;
        std::FILE* read = platform::openForReading(c.path, refusal);
        EXPECT_EQ(read != nullptr, c.read);
        EXPECT_EQ(refusal.empty(), c.read || c.path == socketPath) << refusal;
        if (read)
            std::fclose(read);
        // A pipe with no reader fails the open without waiting (ENXIO); one
        // that is refused by its kind says so.
        const int fd = platform::openForWriting(c.path, O_WRONLY, 0);
        EXPECT_EQ(fd >= 0, c.write);
        if (fd >= 0)
            ::close(fd);
    }
    // A pipe with a reader waiting opens for writing, and is refused by its kind.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    errno = 0;
    EXPECT_EQ(platform::openForWriting(fifo, O_WRONLY, 0), -1);
    EXPECT_EQ(errno, platform::NotAFile);
    ::close(reader);
    ::close(listener);
}
