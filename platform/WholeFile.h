#pragma once
// A file published whole: written under a temporary name in the target's own
// folder, flushed to the disk, and only then renamed over the target. Until
// that rename the target keeps what it held (or stays absent); a process
// killed at any moment leaves the earlier file or none, never a torn one.
//
// The temporary is ".NAME.kordava-tmp-PID" beside NAME (NAME cut short when
// the whole would exceed the file-name limit). Opening a target first removes
// every such temporary of it whose process no longer runs, so the leftovers of
// a killed build go with the next build of the same file.
//
// A target that is a symlink is written where the link leads, as an open for
// writing would, also when nothing is there yet (the file it names is
// made). A folder is no target. A file that is there but that we could not
// open for writing (mode 0444, someone else's) is not replaced either, though
// the folder would let a rename replace it. A replaced file keeps its
// permission bits and its owner; a new one gets the bits of any newly created
// file (0666 less the umask).
//
// When the folder may not be written but the file may (a file shared into a
// folder of someone else's), or a rename would give the file another owner
// (a writable file of someone else's in our folder), the file is written in
// place instead: what is written is held in memory and goes over the file
// only when published, so a build that publishes nothing still leaves the
// earlier contents; a write that fails while publishing cannot.
//
// A device (/dev/null, /dev/full) is written straight, as it always was:
// there is nothing to publish or keep.
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Why a file could not be made or written, in a few words: "нет места на
// диске", "нет доступа", "это папка"; empty for a cause without words of its own.
std::string failureCause(int error);
// A failed write for a status line of about 170 pixels, "Запись: нет места
// на диске"; "Ошибка записи файла" for a cause without words of its own.
std::string writeFailureText(int error);

// Why a file that was asked for was not written, as data each front words
// itself.
struct WriteFailure {
    enum class Cause {
        System,   // writing `file` failed with `error`, an errno
        Library,  // GDAL or a module said `words`, about `file` when one is named
        Encoding, // the picture could not be encoded
    };
    Cause cause = Cause::System;
    std::string file;
    int error = 0;
    std::string words;
};
// The failure as one line of the log and of a module's answer: "cannot write
// FILE: Запись: нет места на диске", "cannot encode the picture".
std::string writeFailureWords(const WriteFailure& failure);

class WholeFile {
public:
    explicit WholeFile(std::string target);
    ~WholeFile(); // discards whatever was not published
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens the stream to write into; false with error() set when no file
    // can be made.
    bool open();
    std::FILE* stream() const { return stream_; }
    // The target existed when open() ran.
    bool existed() const { return existed_; }
    // Written over the target itself when published (see above).
    bool inPlace() const { return inPlace_; }
    // A device, written straight.
    bool direct() const { return direct_; }
    // The file written: the target with its symlinks followed (after open()).
    const std::string& target() const { return target_; }
    // The temporary's name while one is open ("" in place or when closed).
    const std::string& temporaryName() const { return temporary_; }

    // Flushes, syncs and closes the stream; false with error() set when any
    // write, the flush, the sync or the close failed.
    bool close();
    // Closes, then puts what reached the disk in the target's place, also
    // after a failed write; false with error() set when anything failed.
    bool commit();
    // The whole file or nothing: close(), and commit() only when every write
    // went through; otherwise the temporary is removed.
    bool publish();
    // Closes and removes the temporary; the target stays as it was (a file
    // written in place keeps what was written).
    void discard();

    // errno of the first failure; noteFailure records one seen by the writer.
    int error() const { return error_; }
    void noteFailure(int error);

private:
    bool openInPlace(int fd);
    bool writeInPlace();

    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    int error_ = 0;
    bool existed_ = false;
    bool direct_ = false;
    bool inPlace_ = false;
    // In place: the target, open for writing, and what is to go over it.
    int inPlaceFd_ = -1;
    char* held_ = nullptr;
    std::size_t heldSize_ = 0;
};

// The whole of `bytes` published as `path`; false with `error` (an errno)
// when it cannot be, and then an earlier file stays as it was.
bool writeWholeFile(const std::string& path, std::string_view bytes, int& error);

namespace temporary_detail {
// ".NAME<mark>" for a target's name (a mark of SiblingFiles.h), NAME cut so
// that the prefix and a process id fit in `nameLimit` characters of a
// folder's entry.
std::string prefixFor(const std::string& name, std::size_t nameLimit, const char* mark);
// Whether what follows the prefix is a process id: one to ten digits.
bool isProcessNumber(const std::string& text);
} // namespace temporary_detail

} // namespace platform
