#pragma once
// The step the outer walk and the hole trace share, defined here so that
// each walk's loop keeps it inline: it runs once per outline cell.
//
// From (curX, curY) the step marks the cell Visited when markVisited is set
// (Visited counts like Band in a mask, so the mark never changes the walk),
// reads the cell's neighbour mask, shows it on a
// verbose build, and moves as `table` says. A mask without a row is a table
// error; so is a move onto a cell this walk has stood on already (other than
// its start): a move depends on the cell's neighbourhood alone, so such a
// walk would repeat itself from there and never close, circling to its step
// limit writing the same lines over and over. On a table error the walk stays
// on its cell, the error is shown and stepCount becomes 1.
//
// A visiting walk finds the cells it stood on marked in the raster (the
// walker's stoodOn: its start and every cell moved onto, each visited by
// the step after the move); a walk that does not visit keeps them in
// `stoodOn`, which holds the start and every cell moved onto.
#include "builder/CellSet.h"
#include "builder/Texts.h"
#include "builder/ZoneWalk.h"

template <bool markVisited>
inline bool ZoneWalk::walkStep(Raster::Walker& cells, const outline_walk::Table& table, CellSet& stoodOn)
{
    NeighbourMask = cells.visitAndMask<markVisited>(curX, curY);
    if (setup.verbose)
        status.show(StatusKind::Alert, texts::walkStep(NeighbourMask, curX, curY));
    const outline_walk::Move move = table[NeighbourMask & 0xFF];
    if (!move.listed)
        return tableError(); // the walk stays on its cell
    // Two scalars rather than a CellPos: the compiler packs the latter into a
    // vector register, which costs the walk several instructions a step.
    const std::int32_t x = curX + move.dx, y = curY + move.dy;
    if (x != startX || y != startY) {
        // A visiting walk has marked every cell it stood on in the raster.
        if constexpr (markVisited) {
            if (cells.stoodOn(x, y, move.dx, move.dy))
                return tableError(); // as for a missing row: no move
        } else if (!stoodOn.insert({x, y})) {
            return tableError();
        }
    }
    curX = x;
    curY = y;
    return true;
}

// The straight-run filter shared by the outer and the inner zones, inline in
// each walk's loop: most steps only test their cell against the run; what
// writes a point is out of line (VertexOutput.cpp).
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
// to the run, and starts a new run from it; the tests after it go on against
// the new base. A run that fills index 999 is cut there: that cell is written
// and becomes the next base.
//
// The tests bound how far a run strays from its direction, not how deep the
// line between its ends cuts into the band: at a narrow band or a strong
// filter that line can pass beyond the track. Before a run's end is written,
// keepTrackAcross writes the run's cells that the track needs.
inline void ZoneWalk::filterRunCell(CellPos c, int strength, int rowsBelow, int rowsAbove, std::int32_t lastValue)
{
    if (runLength == 0)
        startRing(c, lastValue);
    runBuffer[static_cast<std::size_t>(runLength)] = c;

    if (runLength > 4 && runLength < 1000) {
        CellPos r0 = runBuffer[0];
        CellPos r4 = runBuffer[4];
        if (r4.x != r0.x && r4.y != r0.y) {
            ratioY = static_cast<float>(static_cast<double>(c.y - r0.y) / (r4.y - r0.y));
            ratioX = static_cast<float>(static_cast<double>(c.x - r0.x) / (r4.x - r0.x));
            const double difference = static_cast<double>(ratioY) - static_cast<double>(ratioX);
            const double tolerance = strength * 0.1 + 0.6;
            if (difference > tolerance || difference < -tolerance) {
                endRunAtPrevious(c, lastValue);
                r0 = runBuffer[0];
                r4 = runBuffer[4];
            }
        }
        if (r4.x == r0.x) {
            const std::int32_t dx = c.x - r0.x;
            if (dx > strength || dx < -strength) {
                endRunAtPrevious(c, lastValue);
                r0 = runBuffer[0];
                r4 = runBuffer[4];
            }
        }
        if (r4.y == r0.y) {
            const std::int32_t dy = c.y - r0.y;
            if (dy > rowsBelow || dy < -rowsAbove)
                endRunAtPrevious(c, lastValue);
        }
    }

    if (runLength > 998)
        cutRun(c, lastValue);
    ++runLength;
}
