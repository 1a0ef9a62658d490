#pragma once
// Files that a reader takes as one thing, a shapefile's .shp with its .shx,
// .dbf, .prj and .cpg, published so that they change together: the earlier
// set stays whole until the new one is whole, and a run that fails or is
// killed part-way leaves the earlier set (or none) once it is repaired.
//
// The folder has no rename of several names at once, so the set goes in by
// steps, each undone from a journal:
//   1. every member is written as a temporary and synced (WholeFile); a full
//      disk or a failed write stops here, and nothing was touched;
//   2. every member that is there gets a second name, a hard link
//      ".NAME.kordava-old-PID" (on a file system without hard links the
//      earlier file is renamed to that name just before its replacement);
//   3. the journal ".MAIN.kordava-set-PID", published whole beside the main
//      member, lists each member with its temporary and its earlier file;
//   4. the temporaries are renamed over the members, the main member last;
//   5. the journal goes (the set is the new one from here on), then the
//      earlier files' second names.
// A rename that fails undoes the renames before it. A journal whose process
// no longer runs is undone by the next publish of the set, or by repairSet,
// which a reader of the set calls before it opens the set: every earlier
// member is put back and every member that had none is removed.
//
// The members are written through WholeFile (symlinks followed, permission
// bits and owner kept), but never in place: a set in a folder we may not
// write is not written at all.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct SetMember {
    std::string path;
    std::string bytes;
};

// Called before each rename of step 4 with the member's index; an errno
// other than 0 is taken as that rename's failure. For tests: a fault
// injected between two renames.
using BeforeRename = std::function<int(std::size_t member)>;

// Publishes `members` as one set, the main member last. False with `error`
// (an errno) and `failed` (the member's path) when it cannot be; the
// earlier set then stays as it was.
bool writeWholeSet(const std::vector<SetMember>& members, int& error, std::string& failed,
                   const BeforeRename& beforeRename = {});

// Undoes what a publish of the set whose main member is `mainPath` left
// half done when its process ended (the main member's folder is searched
// for journals of processes that no longer run); true when nothing is left
// to undo.
bool repairSet(const std::string& mainPath);

} // namespace platform
