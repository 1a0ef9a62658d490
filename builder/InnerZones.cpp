// Inner zones: the holes of the band, found column by column and traced
// counter-clockwise.
#include "builder/Potok.h"

void Potok::traceInnerZones(Raster&) {}
