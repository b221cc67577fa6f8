#pragma once

#include <climits>
#include <cmath>

namespace tavix {

// "Rounded" in the program's arithmetic: nearest integer, halves away from zero (5.5 -> 6,
// 4.5 -> 5, -2.5 -> -3). Values beyond the int range clamp to it; NaN gives 0.
inline int RoundHalfAwayFromZero(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double r = std::round(value);
    if (r >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (r <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(r);
}

// "Truncated": toward zero, with the same clamping as above.
inline int TruncateTowardZero(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double t = std::trunc(value);
    if (t >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (t <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(t);
}

} // namespace tavix
