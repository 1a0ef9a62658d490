#pragma once
// The floor of the work itself: what any build of a case must pay however
// it is written -- the input file's bytes read once, and every cell of the
// band it draws written once. Both are measured here on the machine the
// benchmark runs on.
#include <cstdint>
#include <string>

namespace bench {

// The file read once through read(2) in blocks of 64 KiB, every byte
// looked at (summed), the file opened and closed: milliseconds.
double readBytesOnceMs(const std::string& path);

// Every one of `cells` bytes written once into memory allocated for the
// purpose and freed after: milliseconds. Fresh memory, as a build's raster
// is the first time; a block this process freed before may come back, as a
// repeated build's raster does.
double touchCellsOnceMs(std::int64_t cells);

} // namespace bench
