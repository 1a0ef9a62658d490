// Vertex filter and point output: what becomes of each cell the outer walk
// reaches, and how a cell turns back into latitude and longitude.
#include "builder/GroundScale.h"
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
// curvature correction the column is divided back by the rasterizer's own
// longitude factor.
void Potok::writeCellPoint(const Raster& raster, CellPos cell, std::int32_t lastValue)
{
    const std::int64_t half = bandWidth / 2;
    const std::int64_t lat =
        (static_cast<std::int64_t>(raster.height()) - cell.y - half) * resolution + trackBounds.minY;
    const std::int64_t d = (cell.x - half) * resolution;
    std::int64_t lon;
    if (earthCurvature == 1) {
        const double scaled = static_cast<double>(d) / ground::longitudeFactor(meanLatitude);
        lon = static_cast<std::int64_t>(std::trunc(scaled)) + trackBounds.minX;
    } else {
        lon = d + trackBounds.minX;
    }
    outLatMicro = clampToInt32(lat);
    // A track across the antimeridian is drawn with longitudes past +-180;
    // every written point is back on -180..180, so a ring may jump across.
    outLonMicro = clampToInt32(ground::wrapLongitude(lon));
    const std::string line = plt::formatPointLine(outLatMicro, outLonMicro, outBreakCode, lastValue);
    // Kept for the fields' documented meaning: whole degrees and the fraction.
    outLatDeg = outLatMicro / 1000000;
    outLonDeg = outLonMicro / 1000000;
    outLatMicro = std::abs(outLatMicro % 1000000);
    outLonMicro = std::abs(outLonMicro % 1000000);
    noteWrite(std::fwrite(line.data(), 1, line.size(), outputFile) == line.size());
    ++pointLinesWritten;
}

// The straight-run filter shared by the outer and the inner zones.
//
// runBuffer[0] is the base cell of the current run and runBuffer[4], four
// steps on, fixes its direction; runLength is the index at which this step's
// cell is stored. A run is tested from its sixth cell (index 5) on:
//   slanted  (r4 differs from r0 in both x and y): progress along y and along
//            x, each in units of the r0-to-r4 displacement, must agree within
//            strength * 0.1 + 0.6;
//   vertical (same column): the cell must stay within `strength` columns of r0;
//   horizontal (same row): within `rowsBelow` rows below and `rowsAbove` rows
//            above r0 (the outer zone uses the strength both ways, the inner
//            zones one and two more).
// A test that fires writes the previous cell, the last one that still belonged
// to the run, and starts a new run from it. A run that fills index 999 is cut
// there: that cell is written and becomes the next base.
void Potok::filterRunCell(const Raster& raster, CellPos c, int strength, int rowsBelow, int rowsAbove,
                          std::int32_t lastValue)
{
    if (runLength == 0)
        writeCellPoint(raster, c, lastValue);
    runBuffer[static_cast<std::size_t>(runLength)] = c;

    if (runLength > 4 && runLength < 1000) {
        auto endRunAtPrevious = [&] {
            --runLength;
            const CellPos p = runBuffer[static_cast<std::size_t>(runLength)];
            writeCellPoint(raster, p, lastValue);
            runBuffer[0] = p;
            runLength = 1;
            runBuffer[1] = c;
        };
        CellPos r0 = runBuffer[0];
        CellPos r4 = runBuffer[4];
        if (r4.x != r0.x && r4.y != r0.y) {
            ratioY = static_cast<float>(static_cast<double>(c.y - r0.y) / (r4.y - r0.y));
            ratioX = static_cast<float>(static_cast<double>(c.x - r0.x) / (r4.x - r0.x));
            const double difference = static_cast<double>(ratioY) - static_cast<double>(ratioX);
            const double tolerance = strength * 0.1 + 0.6;
            if (difference > tolerance || difference < -tolerance)
                endRunAtPrevious();
        }
        r0 = runBuffer[0];
        r4 = runBuffer[4];
        if (r4.x == r0.x) {
            const std::int32_t dx = c.x - r0.x;
            if (dx > strength || dx < -strength)
                endRunAtPrevious();
        }
        r0 = runBuffer[0];
        r4 = runBuffer[4];
        if (r4.y == r0.y) {
            const std::int32_t dy = c.y - r0.y;
            if (dy > rowsBelow || dy < -rowsAbove)
                endRunAtPrevious();
        }
    }

    if (runLength > 998) {
        runLength = 0;
        writeCellPoint(raster, c, lastValue);
        runBuffer[0] = c;
    }
    ++runLength;
}
