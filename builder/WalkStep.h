#pragma once
// The step the outer walk and the hole trace share, defined here so that
// each walk's loop keeps it inline: it runs once per outline cell.
//
// From (curX, curY) the step reads the cell's neighbour mask, shows it on a
// verbose build, and moves as `table` says. A mask without a row is a table
// error; so is a move onto a cell this walk has stood on already (other than
// its start): a move depends on the cell's neighbourhood alone, so such a
// walk would repeat itself from there and never close, circling to its step
// limit writing the same lines over and over. On a table error the walk stays
// on its cell, the error is shown and stepCount becomes 1.
//
// `stoodOn` holds the walk's start and every cell moved onto, which is the
// cell the next step stands on.
#include "builder/CellSet.h"
#include "builder/Texts.h"
#include "builder/ZoneWalk.h"

inline bool ZoneWalk::walkStep(const Raster& raster, const outline_walk::Table& table, CellSet& stoodOn)
{
    NeighbourMask = raster.neighbourMask(curX, curY);
    if (setup.verbose)
        status.show(StatusKind::Alert, texts::walkStep(NeighbourMask, curX, curY));
    const outline_walk::Move move = table[NeighbourMask & 0xFF];
    if (!move.listed)
        return tableError(); // the walk stays on its cell
    // Two scalars rather than a CellPos: the compiler packs the latter into a
    // vector register, which costs the walk several instructions a step.
    const std::int32_t x = curX + move.dx, y = curY + move.dy;
    if ((x != startX || y != startY) && !stoodOn.insert({x, y}))
        return tableError(); // as for a missing row: no move
    curX = x;
    curY = y;
    return true;
}
