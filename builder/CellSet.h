#pragma once
// The cells one outline walk has stood on.
//
// A walk whose next move depends only on its cell's neighbourhood can never
// get back to its start once it steps onto a cell it already stood on: it
// would circle until its step limit. The tracers keep the cells of the
// current walk here to catch that first repeat. A flat open-addressing table
// keyed by blocks of 8 x 8 cells, each entry a 64-bit mask of the block's
// cells: a walk moves one cell per step, so it stays in a block for several
// steps, the last block is answered without hashing, and the table holds
// several times fewer entries than the walk has cells -- memory in
// proportion to the walk rather than the raster, and few cache misses and
// fresh pages for a walk of 150,000 steps. clear() is O(1) through a
// generation stamp, so the inner zones start each zone afresh for free.
#include "builder/Types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CellSet {
public:
    // Empties the set in O(1): entries of an earlier generation count as free.
    void clear()
    {
        blocks_ = 0;
        last_ = NoSlot;
        if (++zone_ == 0) { // the stamp wrapped: old entries would look fresh
            std::fill(slots_.begin(), slots_.end(), Slot{});
            zone_ = 1;
        }
    }

    bool contains(CellPos c) const
    {
        const std::size_t i = find(blockKey(c));
        return i != NoSlot && (slots_[i].cells >> cellBit(c)) & 1u;
    }

    // Adds the cell; false when it was there already.
    bool insert(CellPos c)
    {
        const std::uint64_t k = blockKey(c);
        std::size_t i = find(k);
        if (i == NoSlot) {
            if ((blocks_ + 1) * 2 > slots_.size())
                grow();
            i = place(k);
            ++blocks_;
        }
        const std::uint64_t bit = std::uint64_t(1) << cellBit(c);
        if (slots_[i].cells & bit)
            return false;
        slots_[i].cells |= bit;
        return true;
    }

private:
    struct Slot {
        std::uint64_t key = 0;   // the block
        std::uint64_t cells = 0; // one bit per cell of the block
        std::uint32_t zone = 0;  // 0: never used
    };
    static constexpr std::size_t NoSlot = ~std::size_t(0);

    // Blocks by floor division, so negative positions work alike.
    static std::uint64_t blockKey(CellPos c)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x >> 3)) << 32) |
               static_cast<std::uint32_t>(c.y >> 3);
    }
    static unsigned cellBit(CellPos c) { return static_cast<unsigned>((c.x & 7) << 3 | (c.y & 7)); }

    std::size_t home(std::uint64_t k) const
    {
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    // The slot of block k in this generation, or NoSlot.
    std::size_t find(std::uint64_t k) const
    {
        if (last_ != NoSlot && slots_[last_].key == k)
            return last_;
        if (slots_.empty())
            return NoSlot;
        for (std::size_t i = home(k);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.zone != zone_)
                return NoSlot;
            if (s.key == k)
                return last_ = i;
        }
    }

    // A fresh slot for block k, which is not in the table.
    std::size_t place(std::uint64_t k)
    {
        for (std::size_t i = home(k);; i = (i + 1) & mask_) {
            if (slots_[i].zone != zone_) {
                slots_[i] = Slot{k, 0, zone_};
                return last_ = i;
            }
        }
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        const std::size_t size = old.empty() ? 1024 : old.size() * 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --shift_;
        last_ = NoSlot;
        for (const Slot& s : old)
            if (s.zone == zone_)
                slots_[place(s.key)].cells = s.cells;
        last_ = NoSlot;
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t blocks_ = 0;
    mutable std::size_t last_ = NoSlot; // the slot found or placed last
    std::uint32_t zone_ = 1;
};
