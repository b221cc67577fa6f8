#pragma once

// Where the pixels of one source column land in a rotated picture. Shared by the rotation and
// its tests only.

namespace tavix::detail {

// The terms of the rotation for one column: target position = m + (column term -/+ row term).
struct ColumnTerms {
    double mx = 0;
    double my = 0;
    double colCos = 0;
    double colSin = 0;
    const double* rowSin = nullptr; // by source row
    const double* rowCos = nullptr;
    int stridePixels = 0; // of the target
};

// out[j - first] = ty * stridePixels + tx for rows first..last-1, with
//   tx = trunc(mx + (colCos - rowSin[j])), ty = trunc(my + (colSin + rowCos[j])).
// The caller makes sure every result fits in an int.
using ColumnOffsetsFn = void (*)(const ColumnTerms& terms, int first, int last, int* out);

void ColumnOffsetsPlain(const ColumnTerms& terms, int first, int last, int* out);

// The same, four rows at a time; null where this processor cannot.
ColumnOffsetsFn WideColumnOffsets();

} // namespace tavix::detail
