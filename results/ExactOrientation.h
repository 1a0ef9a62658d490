#pragma once
// The side of a line a point lies on, decided exactly for any doubles.
//
// A fleet platform tests a fix against the polygon's vertices as it parsed
// them: doubles. Whether a fix lies on an edge, or just left or right of it,
// decides whether it alarms, so the sign of the orientation determinant must
// be the exact sign of the real number those doubles denote, not the sign of
// a rounded product. A cheap bound settles nearly every case; the rest are
// summed exactly as floating-point expansions (each term exact through fused
// multiply-add and error-free sums).
#include <array>
#include <cmath>
#include <cstddef>

namespace exact {

// a + b = sum + error exactly.
inline void twoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// a * b = product + error exactly (barring underflow).
inline void twoProduct(double a, double b, double& product, double& error)
{
    product = a * b;
    error = std::fma(a, b, -product);
}

// The sign of a sum of up to N terms, summed exactly: the terms are grown
// into a nonoverlapping expansion, whose largest component carries the sign.
template <std::size_t N>
int exactSign(const std::array<double, N>& terms)
{
    std::array<double, N + 1> expansion{};
    std::size_t length = 0;
    for (double term : terms) {
        double carry = term;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < length; ++i) {
            double sum, error;
            twoSum(carry, expansion[i], sum, error);
            if (error != 0)
                expansion[kept++] = error;
            carry = sum;
        }
        if (carry != 0 || kept == 0)
            expansion[kept++] = carry;
        length = kept;
    }
    const double top = length ? expansion[length - 1] : 0.0;
    return (top > 0) - (top < 0);
}

// +1 when (px, py) lies left of the line from a to b (counter-clockwise),
// -1 right of it, 0 on it.
inline int orientation(double ax, double ay, double bx, double by, double px, double py)
{
    const double left = (bx - ax) * (py - ay);
    const double right = (by - ay) * (px - ax);
    const double det = left - right;
    // Each of the four differences and two products rounds once, and the
    // final difference once more: their errors stay below this share of the
    // products' magnitudes.
    const double bound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53 * (std::fabs(left) + std::fabs(right));
    if (det > bound || -det > bound)
        return (det > 0) - (det < 0);
    // Exactly: each difference as two doubles, each product of two such
    // differences as eight.
    double abx, abxError, apy, apyError, aby, abyError, apx, apxError;
    twoSum(bx, -ax, abx, abxError);
    twoSum(py, -ay, apy, apyError);
    twoSum(by, -ay, aby, abyError);
    twoSum(px, -ax, apx, apxError);
    std::array<double, 16> terms{};
    std::size_t at = 0;
    const auto product = [&](double a, double b, double sign) {
        double p, e;
        twoProduct(a, b, p, e);
        terms[at++] = sign * p;
        terms[at++] = sign * e;
    };
    product(abx, apy, 1);
    product(abx, apyError, 1);
    product(abxError, apy, 1);
    product(abxError, apyError, 1);
    product(aby, apx, -1);
    product(aby, apxError, -1);
    product(abyError, apx, -1);
    product(abyError, apxError, -1);
    return exactSign(terms);
}

} // namespace exact
