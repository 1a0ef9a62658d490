#pragma once
// Checks a build's inner zones against the holes of its band.
//
// A hole is a 4-connected region of Background cells that does not reach the
// raster's edge. The zones are those the hole search returns (their start
// cells, moves and ends); each is walked again here with the inner table
// on the raster the search left, whose masks are those the trace met
// (Visited counts as Band), to see that it comes back to its start in as
// many moves as the trace says it made.
#include "builder/InnerZones.h"
#include "builder/Raster.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace inner_audit {

// The holes of a raster. Background cells are taken column by column as
// runs of rows; runs of neighbouring columns that share a row belong to one
// region (union-find), and a region with a run on the raster's edge is the
// outside. Runs are few next to cells, which keeps this quick on rasters of
// millions of cells.
class Holes {
public:
    explicit Holes(const Raster& raster) : width_(raster.width()), height_(raster.height())
    {
        columnStart_.push_back(0);
        for (std::int32_t x = 0; x < width_; ++x) {
            const Raster::Column column = raster.column(x);
            for (std::int32_t y = 0; y < height_;) {
                if (column[y] != Raster::Background) {
                    ++y;
                    continue;
                }
                Run run{y, y, static_cast<std::uint32_t>(runs_.size())};
                while (run.y1 + 1 < height_ && column[run.y1 + 1] == Raster::Background)
                    ++run.y1;
                y = run.y1 + 1;
                runs_.push_back(run);
                edge_.push_back(x == 0 || x == width_ - 1 || run.y0 == 0 || run.y1 == height_ - 1);
            }
            columnStart_.push_back(runs_.size());
            if (x > 0)
                joinColumns(x - 1, x);
        }
        // Number the regions that do not reach the edge, in order of their
        // first run.
        hole_.assign(runs_.size(), 0);
        std::vector<std::uint32_t> numberOfRoot(runs_.size(), 0);
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const std::uint32_t root = find(static_cast<std::uint32_t>(i));
            if (edge_[root])
                continue;
            if (numberOfRoot[root] == 0) {
                numberOfRoot[root] = ++count_;
                first_.push_back({columnOf(i), runs_[i].y0});
            }
            hole_[i] = numberOfRoot[root];
        }
    }

    std::uint32_t count() const { return count_; }
    // First cell (column by column, top down) of hole n, 1..count.
    CellPos first(std::uint32_t n) const { return first_[n - 1]; }

    // The hole that cell c belongs to, 1..count; 0 for a cell that is not
    // Background or lies outside the band.
    std::uint32_t at(CellPos c) const
    {
        if (c.x < 0 || c.y < 0 || c.x >= width_ || c.y >= height_)
            return 0;
        const auto begin = runs_.begin() + static_cast<std::ptrdiff_t>(columnStart_[static_cast<std::size_t>(c.x)]);
        const auto end = runs_.begin() + static_cast<std::ptrdiff_t>(columnStart_[static_cast<std::size_t>(c.x) + 1]);
        const auto it = std::upper_bound(begin, end, c.y, [](std::int32_t y, const Run& r) { return y < r.y0; });
        if (it == begin || std::prev(it)->y1 < c.y)
            return 0;
        return hole_[static_cast<std::size_t>(std::prev(it) - runs_.begin())];
    }

private:
    struct Run {
        std::int32_t y0, y1;  // rows, inclusive
        std::uint32_t parent; // union-find
    };

    std::uint32_t find(std::uint32_t i)
    {
        while (runs_[i].parent != i) {
            runs_[i].parent = runs_[runs_[i].parent].parent;
            i = runs_[i].parent;
        }
        return i;
    }
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (a > b)
            std::swap(a, b);
        runs_[b].parent = a;
        edge_[a] = edge_[a] || edge_[b];
    }
    // Runs of two neighbouring columns that share a row touch side by side.
    void joinColumns(std::int32_t left, std::int32_t right)
    {
        const auto l = static_cast<std::size_t>(left), r = static_cast<std::size_t>(right);
        std::size_t i = columnStart_[l], iEnd = columnStart_[r];
        std::size_t j = iEnd, jEnd = columnStart_[r + 1];
        while (i < iEnd && j < jEnd) {
            if (runs_[i].y0 <= runs_[j].y1 && runs_[j].y0 <= runs_[i].y1)
                join(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            if (runs_[i].y1 < runs_[j].y1)
                ++i;
            else
                ++j;
        }
    }
    std::int32_t columnOf(std::size_t run) const
    {
        const auto it = std::upper_bound(columnStart_.begin(), columnStart_.end(), run);
        return static_cast<std::int32_t>(it - columnStart_.begin()) - 1;
    }

    std::int32_t width_, height_;
    std::vector<Run> runs_;                // column by column, top down
    std::vector<std::size_t> columnStart_; // first run of each column, and the end
    std::vector<bool> edge_;               // by run; meaningful at roots
    std::vector<std::uint32_t> hole_;      // by run: hole number or 0
    std::vector<CellPos> first_;
    std::uint32_t count_ = 0;
};

// The moves a zone from `start` makes until it is back there, by the inner
// table; -1 when it meets a mask without a row or has not come back after
// the step limit.
inline std::int64_t replayZone(const Raster& raster, CellPos start)
{
    CellPos c = start;
    for (std::int64_t moves = 1; moves <= inner_zones::StepLimit; ++moves) {
        const outline_walk::Move m = inner_zones::Transitions[raster.neighbourMask(c.x, c.y) & 0xFF];
        if (!m.listed)
            return -1;
        c = {c.x + m.dx, c.y + m.dy};
        if (c == start)
            return moves;
    }
    return -1;
}

} // namespace inner_audit
