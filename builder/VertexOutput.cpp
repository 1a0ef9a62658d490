// Vertex filter and point output: what becomes of each cell the outer walk
// reaches, and how a cell turns back into latitude and longitude.
#include "builder/Potok.h"
#include "builder/TrackInput.h"

#include <climits>
#include <cmath>

namespace {

std::int32_t clampToInt32(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

} // namespace

// The inverse of the rasterizer's mapping: the row is counted up from the
// bottom edge, half the band width is taken off both axes, and with the
// curvature correction the column is divided back by the cosine of the mean
// latitude (formed with 3.14, as the rasterizer forms it).
void Potok::writeCellPoint(const Raster& raster, CellPos cell, std::int32_t lastValue)
{
    const std::int64_t half = bandWidth / 2;
    const std::int64_t lat =
        (static_cast<std::int64_t>(raster.height()) - cell.y - half) * resolution + trackBounds.minY;
    const std::int64_t d = (cell.x - half) * resolution;
    std::int64_t lon;
    if (earthCurvature == 1) {
        const double angle = static_cast<double>(static_cast<long double>(meanLatitude) * 3.14 / 180.0L);
        const double scaled = static_cast<double>(d) / std::cos(angle);
        lon = static_cast<std::int64_t>(std::trunc(scaled)) + trackBounds.minX;
    } else {
        lon = d + trackBounds.minX;
    }
    outLatMicro = clampToInt32(lat);
    outLonMicro = clampToInt32(lon);
    const std::string line = plt::formatPointLine(outLatMicro, outLonMicro, outBreakCode, lastValue);
    // Kept for the fields' documented meaning: whole degrees and the fraction.
    outLatDeg = outLatMicro / 1000000;
    outLonDeg = outLonMicro / 1000000;
    outLatMicro = std::abs(outLatMicro % 1000000);
    outLonMicro = std::abs(outLonMicro % 1000000);
    std::fwrite(line.data(), 1, line.size(), outputFile);
    ++pointLinesWritten;
}
