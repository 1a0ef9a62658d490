// Boundary tracer: the outer outline of the band, walked clockwise.
#include "builder/Potok.h"

void Potok::traceOuterZone(Raster&) {}
