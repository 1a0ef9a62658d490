/*
 * Turns text pictures into Raster cells and back, so tests can state cells as text and compare
 * them row by row. Character x of string y is cell (x, y) in both directions, so a picture taken
 * through rasterFrom and pictureOf comes back unchanged.
 */
#pragma once
// Rasters as literal pictures: one string per row, north at the top.
//   '#' Band   '.' Background   'V' Visited
#include "builder/Raster.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

using Picture = std::vector<std::string>;

inline Raster rasterFrom(const Picture& rows)
{
    Raster raster;
    if (rows.empty() ||
        !raster.setSize(static_cast<std::int64_t>(rows[0].size()), static_cast<std::int64_t>(rows.size())))
        throw std::invalid_argument("empty picture");
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // The first row set the width, so {"##", "#"} throws at y = 1, before any cell of that row
        // is written.
        if (rows[y].size() != rows[0].size())
            throw std::invalid_argument("ragged picture");
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            // An unknown character falls to Background here, but the check below throws before it
            // is written.
            const int value = c == '#' ? Raster::Band : c == 'V' ? Raster::Visited : Raster::Background;
            if (c != '#' && c != 'V' && c != '.')
                throw std::invalid_argument(std::string("unknown cell '") + c + "'");
            raster.write(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), value);
        }
    }
    return raster;
}

inline Picture pictureOf(const Raster& raster)
{
    Picture rows(static_cast<std::size_t>(raster.height()), std::string(static_cast<std::size_t>(raster.width()), '?'));
    for (std::int32_t y = 0; y < raster.height(); ++y)
        for (std::int32_t x = 0; x < raster.width(); ++x) {
            const int v = raster.read(x, y);
            // Any other cell value shows as '?', which rasterFrom refuses.
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                v == Raster::Band ? '#' : v == Raster::Visited ? 'V' : v == Raster::Background ? '.' : '?';
        }
    return rows;
}

// One row per line, for failure messages.
inline std::string show(const Picture& rows)
{
    // The leading newline starts the first row on its own line, keeping columns aligned under each
    // other.
    std::string text = "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

} // namespace testing_support
