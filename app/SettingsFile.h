#pragma once
// The text of the settings file fail.ini as stored, without the window:
// reading its six lines and cutting a stored location back to a folder.
// LoadSettings (Func) applies the result to the window's controls; the
// settings fuzzer drives these functions on arbitrary bytes.
#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace settings_file {

// What a settings file holds, line by line. A number is absent when its line
// is missing or holds no number; a location is absent when its line is
// missing. Ranges are not checked here: that is the window's rule.
struct Stored {
    std::optional<long long> resolution;    // line 1, TrackBar1
    std::optional<long long> bandWidth;     // line 2, TrackBar2
    std::optional<long long> outerStrength; // line 3, TrackBar3
    std::optional<long long> innerStrength; // line 4, TrackBar4
    std::optional<std::string> inputLocation;  // line 5, open dialog
    std::optional<std::string> outputLocation; // line 6, save dialog
};

// The file has always been read 199 characters at a time, the line end
// counting as one character: a longer line is cut, and its rest is read as
// the next line.
inline constexpr int ReadLimit = 199;

// Reads one line of at most ReadLimit characters; false at the end of the
// file before any character of a line.
bool readLine(std::FILE* file, std::string& value);
// A decimal integer at the start of the line: blanks skipped, optional sign,
// the rest of the line ignored. Nothing when the line holds no number;
// values beyond the range of long long saturate.
std::optional<long long> parseNumber(const std::string& line);
// Reads the six lines from the current position of `file`.
Stored read(std::FILE* file);

// Cuts a path back, one delimiter at a time, until it names an existing
// folder; without a delimiter left, what remains is returned.
std::string trimToExistingFolder(std::string path);

} // namespace settings_file
