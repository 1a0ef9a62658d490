#pragma once
// The track format's line splitting as it was first written: a character at
// a time from the stream, a CR looked past and put back when no LF follows.
// Kept frozen as the reference that the block reader (plt::PieceReader)
// must match piece for piece, in the unit tests and the fuzz target.
#include "builder/TrackInput.h"

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A piece that owns its text, as the reference keeps them all.
struct OwnedPiece {
    std::string text;
    bool hasLineEnd = false;
};

inline std::vector<OwnedPiece> splitCharacterByCharacter(std::string_view bytes)
{
    std::vector<OwnedPiece> pieces;
    std::size_t at = 0;
    const auto get = [&]() -> int { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; };
    for (;;) {
        OwnedPiece piece;
        bool readAny = false;
        while (piece.text.size() < plt::MaxPiece) {
            const int c = get();
            if (c < 0)
                break;
            readAny = true;
            if (c == '\n') {
                piece.hasLineEnd = true;
                break;
            }
            if (c == '\r') {
                const int next = get();
                if (next == '\n') {
                    piece.hasLineEnd = true;
                    break;
                }
                if (next >= 0)
                    --at;
            }
            piece.text += static_cast<char>(c);
        }
        if (!readAny)
            return pieces;
        pieces.push_back(std::move(piece));
    }
}

} // namespace testing_support
