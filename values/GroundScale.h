#pragma once
// Raster distances as metres on the ground, the way the window reads them out.
//
// A micro-degree of latitude is 3.14 / 180 x 6.378e6 x 1e-6 metres (the
// program takes pi as 3.14 everywhere). The raster's columns are longitude
// differences scaled by the longitude factor when the curvature correction is
// on, and plain longitude differences when it is off, so in the raster's own
// plane one micro-degree is this many metres along either axis.
#include <cmath>
#include <cstdint>
#include <string>

namespace ground {

// Micro-degrees: a quarter turn (the latitude of a pole), half a turn and a
// whole one round the Earth.
inline constexpr std::int64_t QuarterTurn = 90000000;
inline constexpr std::int64_t HalfTurn = 180000000;
inline constexpr std::int64_t Turn = 360000000;

// Coordinates on the Earth, in decimal degrees as a track gives them; NaN is
// on neither range.
inline bool latitudeOnEarth(double degrees) { return degrees >= -90.0 && degrees <= 90.0; }
inline bool longitudeOnEarth(double degrees) { return degrees >= -180.0 && degrees <= 180.0; }

// A longitude moved by whole turns into -180..180 degrees. A track that
// crosses the antimeridian is built with its longitudes taken past +-180
// (see computeBounds); what is written goes back onto the usual range.
inline std::int64_t wrapLongitude(std::int64_t micro)
{
    if (micro > HalfTurn)
        return micro - (micro - HalfTurn + Turn - 1) / Turn * Turn;
    if (micro < -HalfTurn)
        return micro + (-HalfTurn - micro + Turn - 1) / Turn * Turn;
    return micro;
}

// The copy of a longitude, whole turns apart, that lies nearest to `centre`
// (within half a turn of it).
inline std::int64_t nearestTurn(std::int64_t micro, std::int64_t centre)
{
    return centre + wrapLongitude(micro - centre);
}

inline constexpr double MetresPerMicroDegree = 3.14 / 180.0 * 6.378e6 * 1e-6;

// The factor by which the rasterizer scales longitude differences with the
// curvature correction on: the cosine of the mean latitude in whole degrees,
// the angle formed with 3.14 in extended precision and rounded to a double.
// The vertex output divides by the same value, so a cell maps back onto its
// point.
inline double longitudeFactor(std::int32_t meanLatitude)
{
    const long double angle = static_cast<long double>(meanLatitude) * 3.14 * (1.0L / 180.0L);
    return std::cos(static_cast<double>(angle));
}

// The permitted deviation: half the band width on the ground,
// bandWidth x resolution x 5e-7 x 3.14 / 180 x 6.378e6 metres. Products in
// extended precision, each step's result rounded to single: the readout must
// show the very integers it always showed, also where the exact value lies
// close to a half.
inline float permittedDeviation(std::int32_t bandWidth, std::int32_t resolution)
{
    const std::int32_t n = bandWidth * resolution;
    const float a = static_cast<float>(static_cast<long double>(n) * 5e-7L);
    const float b =
        static_cast<float>(static_cast<long double>(a) * static_cast<long double>(3.14) * (1.0L / 180.0L));
    return static_cast<float>(static_cast<long double>(b) * static_cast<long double>(6.378e6f));
}

// "Отклонение не более: N м", the window's readout and the preview's title,
// in whole metres rounded as printf's "%.0f" rounds them (to nearest, halves
// to even). Formed without printf: a Windows C library may round halves
// otherwise.
inline std::string permittedDeviationText(float metres)
{
    return "Отклонение не более: " + std::to_string(std::llrint(static_cast<double>(metres))) + " м";
}

} // namespace ground
