#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

namespace tavix {

// The catalog's anchor points: the text resource "fitinfo", one item a line,
//   ItemId x1 y1 x2 y2
// in pixels of the item's layer bitmap ItemId_1 (what the two points mean depends on the item's
// category). Fields are separated by spaces or tabs; blank lines and lines starting with "#"
// are skipped.
struct FitInfo {
    QHash<QString, std::array<double, 4>> anchors;
    // Every line that could not be read: its number (from 1) and why.
    struct BadLine {
        int number = 0;
        QString reason;
    };
    QList<BadLine> bad;
};

// Reads the whole text; bad lines are listed and left out, the others kept. A later line for
// the same ItemId is a bad line.
FitInfo ParseFitInfo(const QByteArray& text);

} // namespace tavix
