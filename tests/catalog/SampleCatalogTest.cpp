// The sample catalog as the build draws it: both kinds of item stay in use, and each item's
// anchors in fit.txt lie where its fitting rule expects them on the drawing (a lens centre inside
// its frame, the temples at the hair's inner edge, a hook and a tip at the drawing's ends).

#include "catalog/FitInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace tavix {
namespace {

const QString kStage = QStringLiteral(TAVIX_CATALOG_STAGE);

// How much of a pixel the item covers, 0-255: the alpha of a transparent item; for a keyed one
// white is empty and every other colour is the item.
class Coverage {
public:
    explicit Coverage(const QString& path) {
        const QImage read(path);
        keyed_ = !read.hasAlphaChannel();
        picture_ = read.convertToFormat(QImage::Format_ARGB32);
    }
    bool isNull() const { return picture_.isNull(); }
    int width() const { return picture_.width(); }
    int height() const { return picture_.height(); }
    int at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return 0;
        const QRgb c = reinterpret_cast<const QRgb*>(picture_.constScanLine(y))[x];
        if (keyed_)
            return (c & 0xFFFFFFu) == 0xFFFFFFu ? 0 : 255;
        return qAlpha(c);
    }
    int at(QPointF p) const {
        return at(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    }
    // The first and last rows holding a pixel covered at least `least`, or {-1, -1}.
    std::pair<int, int> rows(int least) const {
        int top = -1, bottom = -1;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y) >= least) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        return {top, bottom};
    }
    std::pair<int, int> columns(int least) const {
        int left = width(), right = -1;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y) >= least) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
    // The most covered pixel of the 3 x 3 around p: a point at a stroke's end lies on it.
    int around(QPointF p) const {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                most = std::max(most, at(p + QPointF(dx, dy)));
        return most;
    }
    // The most covered pixel on the way from p in direction (dx, dy), `length` pixels long.
    int mostAlong(QPointF p, int dx, int dy, int length) const {
        int most = 0;
        for (int k = 1; k <= length; ++k)
            most = std::max(most, at(p + QPointF(dx * k, dy * k)));
        return most;
    }

private:
    QImage picture_;
    bool keyed_ = false;
};

QByteArray StagedFitText() {
    QFile file(kStage + QStringLiteral("/fit.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The item ids of fit.txt in its order.
QStringList FitItems(const QByteArray& text) {
    QStringList ids;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            ids.append(QString::fromLatin1(trimmed.split(' ').first()));
    }
    return ids;
}

// The staged layer picture of an item, whichever kind it was drawn as.
QString LayerPicture(const QString& item) {
    for (const char* suffix : {"_1.png", "_1.bmp"}) {
        const QString path = kStage + QLatin1Char('/') + item + QLatin1String(suffix);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

TEST(SampleCatalog, KeepsTransparentAndKeyedItems) {
    const QDir stage(kStage);
    const QStringList transparent = stage.entryList({QStringLiteral("*_1.png")}, QDir::Files);
    const QStringList keyed = stage.entryList({QStringLiteral("*_1.bmp")}, QDir::Files);
    EXPECT_GE(transparent.size(), 40);
    EXPECT_GE(keyed.size(), 3);
    // A PNG drawing without a single see-through pixel would silently be keyed.
    for (const QString& name : transparent) {
        SCOPED_TRACE(name.toStdString());
        const Coverage c(stage.filePath(name));
        ASSERT_FALSE(c.isNull());
        EXPECT_EQ(c.at(0, 0), 0);
        EXPECT_EQ(c.at(c.width() / 2, 0), 0) << "the drawing reaches its top edge";
    }
    for (const QString& name : keyed) {
        SCOPED_TRACE(name.toStdString());
        const QImage picture(stage.filePath(name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixel(0, picture.height() - 1) & 0xFFFFFFu, 0xFFFFFFu);
    }
}

struct Rule {
    const char* prefix;
    const char* what;
    std::function<void(const Coverage&, QPointF, QPointF)> check;
};

void CheckLensCentre(const Coverage& c, QPointF centre) {
    const int lens = c.at(centre);
    // The eye shows through even a tinted lens.
    EXPECT_LT(lens, 235) << "lens at " << centre.x() << "," << centre.y();
    const int frame = std::min(240, lens + 60);
    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        EXPECT_GE(c.mostAlong(centre, d.x(), d.y(), 45), frame)
            << "no frame from " << centre.x() << "," << centre.y() << " towards " << d.x() << ","
            << d.y();
}

// The drawing hangs from the first point down to the second.
void CheckEnds(const Coverage& c, QPointF top, QPointF bottom) {
    const auto [first, last] = c.rows(64);
    EXPECT_NEAR(first, top.y(), 3);
    EXPECT_NEAR(last, bottom.y(), 3);
    const auto [left, right] = c.columns(64);
    EXPECT_GE(top.x(), left);
    EXPECT_LE(top.x(), right);
}

const Rule kRules[] = {
    {"GL", "both lens centres inside their frames",
     [](const Coverage& c, QPointF a, QPointF b) {
         CheckLensCentre(c, a);
         CheckLensCentre(c, b);
     }},
    {"HS", "the temples at the hair's inner edge, the face open between them",
     [](const Coverage& c, QPointF a, QPointF b) {
         EXPECT_EQ(c.at((a + b) / 2), 0);
         EXPECT_GE(c.at(a - QPointF(14, 0)), 128) << "no hair outside the left temple";
         EXPECT_GE(c.at(b + QPointF(14, 0)), 128) << "no hair outside the right temple";
         EXPECT_LT(c.at(a + QPointF(12, 0)), 64) << "hair over the face at the left temple";
         EXPECT_LT(c.at(b - QPointF(12, 0)), 64) << "hair over the face at the right temple";
     }},
    {"HD", "the band's ends on the drawing",
     [](const Coverage& c, QPointF a, QPointF b) {
         EXPECT_GE(c.around(a), 128);
         EXPECT_GE(c.around(b), 128);
     }},
    {"ED", "the hook at the top, the lowest point at the bottom", CheckEnds},
    {"BC", "the pin at the top, the lowest point at the bottom", CheckEnds},
    {"NL", "the ends at the neck: nothing above them, the drawing centred between them",
     [](const Coverage& c, QPointF a, QPointF b) {
         const auto [left, right] = c.columns(64);
         EXPECT_NEAR((left + right) / 2.0, (a.x() + b.x()) / 2, 4);
         EXPECT_GE(left, a.x() - 8);
         EXPECT_LE(right, b.x() + 8);
         EXPECT_GE(c.rows(64).first, std::min(a.y(), b.y()) - 8);
     }},
    {"NT", "the knot on the tie, the tip at its lowest point (a bow tie: both on its knot)",
     [](const Coverage& c, QPointF a, QPointF b) {
         EXPECT_GE(c.at(a), 200);
         const bool bow = b.y() - a.y() < 40;
         if (bow)
             EXPECT_GE(c.around(b), 200);
         else
             EXPECT_NEAR(c.rows(64).second, b.y(), 3);
     }},
};

TEST(SampleCatalog, AnchorsLieWhereTheirRuleExpectsThem) {
    const QByteArray text = StagedFitText();
    const FitInfo fit = ParseFitInfo(text);
    ASSERT_FALSE(fit.anchors.isEmpty()) << "no fit.txt in " << kStage.toStdString();
    EXPECT_TRUE(fit.bad.isEmpty());
    const QStringList ids = FitItems(text);
    for (const Rule& rule : kRules) {
        int items = 0;
        for (const QString& id : ids) {
            if (!id.startsWith(QLatin1String(rule.prefix)))
                continue;
            SCOPED_TRACE(id.toStdString() + ": " + rule.what);
            const QString path = LayerPicture(id);
            ASSERT_FALSE(path.isEmpty());
            const Coverage c(path);
            ASSERT_FALSE(c.isNull());
            const FitAnchors::Points v = fit.anchors.value(id);
            rule.check(c, QPointF(v[0], v[1]), QPointF(v[2], v[3]));
            ++items;
        }
        EXPECT_GE(items, 5) << rule.prefix;
    }
}

} // namespace
} // namespace tavix
