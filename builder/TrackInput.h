#pragma once
// The PLT track file ("OziExplorer Track Point File Version 2.1") as this
// system reads and writes it.
//
// Lines on disk end with CR LF when we write them. When we read, a line ends
// at LF, and a CR right before the LF belongs to the line end. A line is read
// in pieces of at most 199 characters, the line end counting as one
// character, so that no line, however long, is held whole; a longer line
// becomes several pieces and stays one line (its tail once became lines of
// its own: a phantom point far off the track).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace plt {

inline constexpr std::size_t MaxPiece = 199;
inline constexpr const char* LineEnd = "\r\n";

// Fixed header of a received track, and the description line that replaces
// line 5 of every output (closed polygon, cross-hatched fill).
inline constexpr const char* HeaderLine1 = "OziExplorer Track Point File Version 2.1";
inline constexpr const char* HeaderLine2 = "WGS 84";
inline constexpr const char* HeaderLine3 = "Altitude is in Feet";
inline constexpr const char* HeaderLine4 = "Reserved 3";
inline constexpr const char* DescriptionLine = "0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0";

// A piece as the reader hands it over: its text lies in the reader's block
// and stays valid until the reader's next call.
struct Piece {
    std::string_view text; // without the line end
    bool hasLineEnd = false;
    bool continued = false; // a further piece of the line the piece before began
};

// Splits a stream into pieces. It reads the stream in blocks and looks for
// line ends in what it holds, so a piece costs a search, not a call per
// character: splitting was most of the reading of a large track. The
// stream then stands past what was split, so it belongs to the reader
// until the reader is done with it.
class PieceReader {
public:
    explicit PieceReader(std::FILE* file) : file(file) {}
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // Reads the next piece; false at end of file with nothing read. A read
    // error ends the stream as its end does.
    bool next(Piece& piece);
    // The first piece of the next line, the rest of the current one passed
    // over; false at end of file.
    bool nextLine(Piece& piece);
    // The line of the last piece read goes on in the next piece.
    bool lineGoesOn() const { return lineOpen; }

private:
    // Tops the block up so that a whole piece and the character after it
    // are held, unless the stream ends first; false when nothing is held.
    bool fill();

    std::FILE* file;
    std::unique_ptr<char[]> block;
    std::size_t begin = 0, end = 0;
    bool ended = false;
    bool lineOpen = false;
};
// Writes a piece back as it was read, its line end (if any) as CR LF. Both
// writers return false when the stream took not all of it (errno says why).
bool writePiece(std::FILE* file, const Piece& piece);
bool writeLine(std::FILE* file, std::string_view text);

// Decimal degrees to micro-degrees: the product carried in extended
// precision and truncated toward zero, never rounded (55.123456 gives
// 55123455, since the nearest double lies just below). NaN gives 0; values
// beyond the 32-bit range saturate.
std::int32_t toMicroDegrees(double degrees);

// Micro-degrees as text: sign, whole degrees, point, six digits
// (-123 -> "-0.000123", -1000000 -> "-1.000000").
std::string formatCoordinate(std::int32_t micro);

// "  lat,  lon,code, last" with CR LF.
std::string formatPointLine(std::int32_t latMicro, std::int32_t lonMicro, std::int32_t code, std::int32_t last);
// The same line into `out`, which has room for PointLineMax characters (no
// terminating zero); returns its end. For a writer of many lines, which
// would otherwise make a string of each.
inline constexpr std::size_t PointLineMax = 64;
char* putPointLine(char* out, std::int32_t latMicro, std::int32_t lonMicro, std::int32_t code, std::int32_t last);

// The number on the point-count line as the file writes it, read as the
// track format's "%d" reads it (blanks, a sign, digits), in plain decimal
// ("-12", "4294967306"; leading zeros dropped); "0" when no number is there.
std::string countText(std::string_view text);
// The same number as an integer; a number beyond 32 bits saturates.
std::int32_t parseCount(std::string_view text);

// Parses one point line with the track format's scan pattern; latitude and
// longitude keep their previous values when they do not parse.
void parsePointLine(std::string_view line, double& latitude, double& longitude, int& code);

} // namespace plt
