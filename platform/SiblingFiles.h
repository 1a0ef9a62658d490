#pragma once
// The files a publish keeps beside its target for a while, named
// ".NAME<mark>PID" (NAME cut short when the whole would exceed the file-name
// limit), and how the leftovers of a process that no longer runs are found.
// Shared by WholeFile and WholeFileSet; no caller outside platform/.
#include <string>
#include <vector>

namespace platform::sibling {

// Every mark has the same length, 13 characters.
inline constexpr const char* TemporaryMark = ".kordava-tmp-"; // a file being written
inline constexpr const char* EarlierMark = ".kordava-old-";   // the file a set member replaces
inline constexpr const char* JournalMark = ".kordava-set-";   // a set being published

// The folder of `path` plus ".NAME<mark>", to which a process id is added.
std::string prefix(const std::string& path, const char* mark);
// The files named `prefix` plus the id of a process that no longer runs (or
// of this very process), with their folder, in name order.
std::vector<std::string> stale(const std::string& prefix);
// Makes the renames and removals in the folder of `path` reach the disk.
void syncFolder(const std::string& path);

} // namespace platform::sibling
