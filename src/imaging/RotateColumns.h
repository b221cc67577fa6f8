#pragma once

// How the rotation reads source columns and works out where their pixels land. Shared by the
// rotation and its tests only.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>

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

    // Where source row j of the column lands; finite and far inside the int range, so the
    // conversion truncates toward zero.
    int Row(int j) const { return static_cast<int>(my + (colSin + rowCos[j])); }
    int Column(int j) const { return static_cast<int>(mx + (colCos - rowSin[j])); }
};

// out[j - first] = ty * stridePixels + tx for rows first..last-1, with
//   tx = trunc(mx + (colCos - rowSin[j])), ty = trunc(my + (colSin + rowCos[j])).
// The caller makes sure every result fits in an int.
void ColumnOffsets(const ColumnTerms& terms, int first, int last, int* out);

// Copies `columns` (up to 16) neighbouring source columns, `rows` rows of them from `source`
// on (rows `strideBytes` apart), into column buffers: column k goes to band + k * spacing.
using BandCopyFn = void (*)(const std::uint32_t* source, qsizetype strideBytes, int rows,
                            int columns, std::uint32_t* band, std::size_t spacing);

void CopyBandPlain(const std::uint32_t* source, qsizetype strideBytes, int rows, int columns,
                   std::uint32_t* band, std::size_t spacing);

// The same, eight rows by eight columns at a time; null where this processor cannot or the
// fast paths are not built.
BandCopyFn WideCopyBand();

} // namespace tavix::detail
