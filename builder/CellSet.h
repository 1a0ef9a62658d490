#pragma once
// The cells one outline walk has stood on.
//
// A walk whose next move depends only on its cell's neighbourhood can never
// get back to its start once it steps onto a cell it already stood on: it
// would circle until its step limit. The tracers keep the cells of the
// current walk here to catch that first repeat. A flat open-addressing table
// keyed by the cell, one probe per step in the common case, memory in
// proportion to the walk rather than the raster; clear() is O(1) through a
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
        count_ = 0;
        if (++zone_ == 0) { // the stamp wrapped: old entries would look fresh
            std::fill(slots_.begin(), slots_.end(), Slot{});
            zone_ = 1;
        }
    }

    bool contains(CellPos c) const
    {
        if (slots_.empty())
            return false;
        const std::uint64_t k = key(c);
        for (std::size_t i = home(k);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.zone != zone_)
                return false;
            if (s.key == k)
                return true;
        }
    }

    // Adds the cell; false when it was there already.
    bool insert(CellPos c)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        if (!place(key(c)))
            return false;
        ++count_;
        return true;
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t zone = 0; // 0: never used
    };

    static std::uint64_t key(CellPos c)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32) |
               static_cast<std::uint32_t>(c.y);
    }
    std::size_t home(std::uint64_t k) const
    {
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    // False when the key was there already.
    bool place(std::uint64_t k)
    {
        for (std::size_t i = home(k);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.zone != zone_) {
                s = Slot{k, zone_};
                return true;
            }
            if (s.key == k)
                return false;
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
        for (const Slot& s : old)
            if (s.zone == zone_)
                place(s.key);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t count_ = 0;
    std::uint32_t zone_ = 1;
};
