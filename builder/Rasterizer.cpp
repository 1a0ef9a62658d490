// Track rasterizer: bounds of the track, raster size, the band drawn with a
// wide round pen.
#include "builder/Potok.h"

void Potok::computeBounds() {}

bool Potok::drawTrack(Raster& raster)
{
    return raster.setSize(bandWidth > 0 ? bandWidth : 1, bandWidth > 0 ? bandWidth : 1);
}
