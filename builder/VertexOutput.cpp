// Vertex filter and point output.
#include "builder/Potok.h"
#include "builder/TrackInput.h"

void Potok::writeCellPoint(const Raster&, CellPos, std::int32_t) {}
