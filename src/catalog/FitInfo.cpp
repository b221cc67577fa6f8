/*
 * Turns anchor text into a table of checked points and shares one table per opened package.
 * ParseFitInfo puts a line through its checks in turn and records the first one it fails.
 * PackageFitAnchors fetches the text from the package and keeps the parsed table in a process-wide
 * list guarded by a mutex. The table folds an id before storing or finding it, so both sides agree
 * on the key.
 */
#include "catalog/FitInfo.h"

#include "catalog/ResourceModule.h"

#include <QList>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace tavix {

namespace {

// The same limit as the pictures: no bitmap is wider or taller than this.
constexpr double kLargestCoordinate = 1'000'000;

} // namespace

FitAnchors::const_iterator FitAnchors::constFind(const QString& id) const {
    return byFolded_.constFind(FoldedResourceName(id));
}

FitAnchors::Points FitAnchors::value(const QString& id) const {
    return byFolded_.value(FoldedResourceName(id));
}

void FitAnchors::insert(const QString& id, const Points& points) {
    byFolded_.insert(FoldedResourceName(id), points);
}

FitInfo ParseFitInfo(const QByteArray& text) {
    FitInfo info;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // simplified() turns each run of spaces and tabs into one space, so the split gives no
        // empty fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        const auto bad = [&](const QString& reason) { info.bad.append({number, reason}); };
        if (fields.size() != 5) {
            bad(QStringLiteral("expected ItemId x1 y1 x2 y2, found %1 fields").arg(fields.size()));
            continue;
        }
        const QString id = QString::fromUtf8(fields[0]);
        std::array<double, 4> values{};
        bool ok = true;
        for (std::size_t k = 0; k < values.size() && ok; ++k) {
            values[k] = fields[static_cast<qsizetype>(k) + 1].toDouble(&ok);
            ok =
                ok && std::isfinite(values[k]) && values[k] >= 0 && values[k] <= kLargestCoordinate;
            if (!ok)
                bad(QStringLiteral("'%1' is not a pixel position")
                        .arg(QString::fromUtf8(fields[static_cast<qsizetype>(k) + 1])));
        }
        if (!ok)
            continue;
        // Tested before the distance, which would be 0 here as well, so that identical points get
        // their own reason.
        if (values[0] == values[2] && values[1] == values[3]) {
            bad(QStringLiteral("the two points of %1 are the same").arg(id));
            continue;
        }
        // From (10, 10) to (10.5, 10.5) is about 0.71, so such a line is left out.
        if (std::hypot(values[2] - values[0], values[3] - values[1]) < 1) {
            bad(QStringLiteral("the two points of %1 are less than a pixel apart").arg(id));
            continue;
        }
        if (info.anchors.contains(id)) {
            bad(QStringLiteral("%1 is given twice").arg(id));
            continue;
        }
        info.anchors.insert(id, values);
    }
    return info;
}

namespace {

struct AnchorCache {
    struct Entry {
        // Weak, so the cache never keeps a package open; an entry whose package has gone is
        // dropped on the next request.
        std::weak_ptr<const ResourceModule> package;
        std::shared_ptr<const FitAnchors> anchors;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    // Atomic because the count is read without taking the mutex.
    std::atomic<int> parsed{0};
};

AnchorCache& Anchors() {
    static AnchorCache cache;
    return cache;
}

} // namespace

std::shared_ptr<const FitAnchors>
PackageFitAnchors(const std::shared_ptr<const ResourceModule>& package) {
    if (!package)
        return std::make_shared<const FitAnchors>();
    AnchorCache& cache = Anchors();
    // Held through the parse, so two threads asking for the same new package do not both parse it.
    const std::lock_guard lock(cache.mutex);
    std::erase_if(cache.entries, [](const AnchorCache::Entry& e) { return e.package.expired(); });
    for (const AnchorCache::Entry& e : cache.entries) {
        if (e.package.lock() == package)
            return e.anchors;
    }
    std::shared_ptr<const FitAnchors> anchors;
    const std::optional<QByteArray> text =
        package->customResource(QStringLiteral("TXT"), QStringLiteral("fitinfo"));
    if (text) {
        anchors = std::make_shared<const FitAnchors>(ParseFitInfo(*text).anchors);
        ++cache.parsed;
    } else {
        // An empty table is cached too, so a package without the text is not searched again while
        // it stays open.
        anchors = std::make_shared<const FitAnchors>();
    }
    cache.entries.push_back({package, anchors});
    return anchors;
}

int PackageFitAnchorsParsedForTests() {
    return Anchors().parsed.load();
}

} // namespace tavix
