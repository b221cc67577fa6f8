#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <memory>

namespace tavix {

class ResourceModule;

// The catalog's anchor points: the text resource "fitinfo", one item a line,
//   ItemId x1 y1 x2 y2
// in pixels of the item's layer bitmap ItemId_1 (what the two points mean depends on the item's
// category). Fields are separated by spaces or tabs; blank lines and lines starting with "#"
// are skipped.
// The anchors by ItemId, found as resource names are: without case ("hs1" is HS1's line).
class FitAnchors {
public:
    using Points = std::array<double, 4>;
    using const_iterator = QHash<QString, Points>::const_iterator;

    const_iterator constFind(const QString& id) const;
    const_iterator cend() const { return byFolded_.cend(); }
    bool contains(const QString& id) const { return constFind(id) != cend(); }
    Points value(const QString& id) const;
    void insert(const QString& id, const Points& points);
    qsizetype size() const { return byFolded_.size(); }
    bool isEmpty() const { return byFolded_.isEmpty(); }

private:
    QHash<QString, Points> byFolded_;
};

struct FitInfo {
    FitAnchors anchors;
    // Every line that could not be read: its number (from 1) and why.
    struct BadLine {
        int number = 0;
        QString reason;
    };
    QList<BadLine> bad;
};

// Reads the whole text; bad lines are listed and left out, the others kept. A later line for
// the same ItemId (without case) is a bad line, and so is one whose points are less than a
// pixel apart (they give the item no size or direction).
FitInfo ParseFitInfo(const QByteArray& text);

// The anchors of an opened package (its "fitinfo" text, bad lines left out), parsed on the first
// request and kept as long as that package stays open: every fit asks again, and the text only
// changes with the package. A package opened afresh (rewritten and opened again) is parsed
// afresh. Empty when the package has no anchors or is null.
std::shared_ptr<const FitAnchors>
PackageFitAnchors(const std::shared_ptr<const ResourceModule>& package);
// How many times PackageFitAnchors has parsed a package's text so far (for tests).
int PackageFitAnchorsParsedForTests();

} // namespace tavix
