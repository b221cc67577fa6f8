/*
 * Checks a catalog, either a folder of source files or a built package, and reports what the
 * packer would refuse or the program would show wrongly. CheckFolder and CheckPackage each gather
 * their input into a CatalogView, noting problems of single files or entries on the way, and then
 * hand it to Checker::run, which applies the rules common to both. Pictures are held as load
 * functions and decoded only in run. The findings collect in one list in the order they are met;
 * ReportFindings prints it and turns it into an exit code.
 */
#include "CatalogCheck.h"

#include "CatalogPictures.h"
#include "PackCommon.h"
#include "catalog/FitInfo.h"
#include "catalog/GoodsInfo.h"
#include "catalog/ResourceModule.h"
#include "imaging/Alpha.h"
#include "imaging/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace tavix::pack {

namespace {

// The program's categories: their prefixes, and whether their two anchor points are a left and
// a right one (a frame's lenses, a hair style's or headdress's temples, a necklace's ends) or a
// hook, a knot or a pin first.
struct CategoryPrefix {
    const char* prefix;
    // Turns on the test in checkFit that the first point lies left of the second.
    bool leftRightPair;
};
const CategoryPrefix kCategories[] = {
#include "CategoryPrefixes.inc"
};

// With true, gives just the prefixes whose points are a left and a right one; with false, the
// whole table in its order.
QStringList CategoryPrefixes(bool leftRightPairsOnly) {
    QStringList out;
    for (const CategoryPrefix& c : kCategories)
        if (!leftRightPairsOnly || c.leftRightPair)
            out.append(QString::fromLatin1(c.prefix));
    return out;
}

// Both lists are filled at start-up from kCategories, so they must stay below it: objects of one
// source file are initialised from top to bottom.
const QStringList kLeftRightPairs = CategoryPrefixes(true);
const QStringList kCategoryPrefixes = CategoryPrefixes(false);

// A catalog as check sees it, from a folder or from a package.
struct CatalogView {
    // Decides how grave a gap is: what build can still add to a folder is a warning there but an
    // error in a finished package.
    bool isFolder = true;
    // Pictures by resource name (upper case): where they come from, and how to get them (throws
    // tavix::Error).
    struct Picture {
        QString where;
        // Called after the gathering function's loop has moved on, so it must own what it needs,
        // such as a path or the module, and not refer to loop variables.
        std::function<QImage()> load;
    };
    std::map<QString, Picture> pictures;
    bool hasCursor = false;
    QString cursorWhere;
    // The description lines as the program reads them (split, decoded); nullopt when missing.
    std::optional<QList<QString>> descriptions;
    QString descriptionsWhere;
    // Optional by design: without a value checkFit reports nothing.
    std::optional<QByteArray> fitText;
    QString fitWhere;
};

// Writes into the caller's list through a reference, so the list must outlive the checker.
// Findings added before run come first in the report.
class Checker {
public:
    explicit Checker(QList<Finding>& findings) : findings_(findings) {}

    void error(const QString& where, const QString& what) {
        findings_.push_back(Finding{true, where, what});
    }
    void warning(const QString& where, const QString& what) {
        findings_.push_back(Finding{false, where, what});
    }

    void run(const CatalogView& view) {
        // Pictures: each must decode; a layer picture's bottom-left pixel is its transparent
        // colour, and only white leaves the item alone on the photo.
        std::map<QString, std::map<int, std::pair<bool, bool>>>
            items;                                               // prefix -> n -> thumb, layer
        // Filled only from layer pictures, so a fit line for an item that has just a thumbnail
        // finds nothing here.
        std::map<QString, std::pair<QString, QSize>> layerSizes; // folded ItemId -> id, size
        for (const auto& [name, picture] : view.pictures) {
            // May be empty for a picture whose name is not an item's. Such a picture still has to
            // decode, but no further rule applies to it.
            const auto item = ParseItemName(name);
            QImage image;
            try {
                image = picture.load();
            } catch (const Error& e) {
                error(picture.where, QString::fromStdString(e.what()));
                // A picture that cannot be decoded is not entered in items, so its item also
                // counts as lacking that picture in the later steps.
                continue;
            }
            if (!item)
                continue;
            if (!kCategoryPrefixes.contains(item->prefix)) {
                warning(picture.where,
                        QStringLiteral("%1 is not a category prefix (%2): the program "
                                       "never shows this picture")
                            .arg(item->prefix, kCategoryPrefixes.join(u", ")));
                continue;
            }
            // Creates the entry and at once sets one of its flags, so an entry in items has a
            // thumbnail, a layer or both. For example GL3_1 sets the second flag of
            // items["GL"][3].
            auto& kinds = items[item->prefix][item->number];
            (item->layer ? kinds.second : kinds.first) = true;
            if (!item->layer)
                continue;
            const QString itemId = item->prefix + QString::number(item->number);
            // The key is folded so that a fit line may spell the item in another case; the value
            // keeps the catalog's spelling for messages and for the prefix test.
            layerSizes[tavix::FoldedResourceName(itemId)] = {itemId, image.size()};
            if (HasTransparency(image)) {
                // Drawn with its alpha, not keyed: what shows around the item is what its
                // corners do not make transparent.
                const int right = image.width() - 1;
                const int bottom = image.height() - 1;
                const QList<QPoint> corners = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
                // Any alpha above 0 counts as not transparent, so a half-clear corner is reported
                // too. In a picture one pixel wide and high the four corners are the same pixel,
                // and the count is 0 or 4.
                const qsizetype opaque =
                    std::count_if(corners.begin(), corners.end(),
                                  [&image](QPoint p) { return qAlpha(image.pixel(p)) != 0; });
                if (opaque > 0)
                    warning(picture.where,
                            QStringLiteral("the picture has transparency, but %1 of its 4 "
                                           "corners %2 not transparent: a background may show "
                                           "around the item")
                                .arg(opaque)
                                .arg(opaque == 1 ? QStringLiteral("is") : QStringLiteral("are")));
                continue;
            }
            // The last row's first pixel. The mask below drops the alpha byte, so only the colour
            // is compared: (254, 255, 255) already brings the warning.
            const QRgb corner = image.pixel(0, image.height() - 1);
            // A warning: the program still keys out that colour, but a JPEG's near-white
            // corner leaves the rest of its near-white background showing around the item.
            if ((corner & 0xffffffu) != 0xffffffu)
                warning(
                    picture.where,
                    QStringLiteral("the bottom-left pixel is (%1, %2, %3), not white: the program "
                                   "keys out that colour instead of the white around the item")
                        .arg(qRed(corner))
                        .arg(qGreen(corner))
                        .arg(qBlue(corner)));
        }

        // Items: both pictures, numbered 1, 2, 3 … without gaps.
        QSet<QString> itemIds;
        for (const auto& [prefix, numbers] : items) {
            // The map is sorted by number and has at least one entry, so rbegin is the highest.
            // With items 1, 2 and 5 the loop reports 3 and 4; a series that starts at 2 gets an
            // error for 1.
            const int last = numbers.rbegin()->first;
            for (int n = 1; n < last; ++n) {
                if (!numbers.count(n))
                    error(prefix + QString::number(n),
                          QStringLiteral("missing: %1 is numbered up to %2, and paging stops at a "
                                         "gap")
                              .arg(prefix)
                              .arg(last));
            }
            for (const auto& [n, kinds] : numbers) {
                const QString id = prefix + QString::number(n);
                itemIds.insert(id);
                // An item without a thumbnail has a layer picture, since its entry exists, so
                // build has something to make the thumbnail from.
                if (!kinds.first && view.isFolder)
                    warning(id, QStringLiteral("no thumbnail: build makes it from %1_1").arg(id));
                else if (!kinds.first)
                    error(
                        id,
                        QStringLiteral("no thumbnail bitmap %1: the strip shows no item").arg(id));
                if (!kinds.second)
                    warning(id, QStringLiteral("no layer picture %1_1: the thumbnail is put on the "
                                               "photo instead")
                                    .arg(id));
            }
        }

        // Both checks need the finished results of the loops above: the ids of the items and the
        // sizes of their layers.
        checkDescriptions(view, itemIds);
        checkFit(view, layerSizes);
        if (!view.hasCursor && view.isFolder)
            warning(view.cursorWhere,
                    QStringLiteral("missing: build puts in the standard marker cursor"));
        else if (!view.hasCursor)
            error(view.cursorWhere,
                  QStringLiteral("missing: the program does not use a package without it"));
    }

private:
    void checkDescriptions(const CatalogView& view, const QSet<QString>& itemIds) {
        // A missing text is one error and ends the check. An empty list is different: it goes on
        // and gives a warning for every item.
        if (!view.descriptions) {
            error(view.descriptionsWhere,
                  QStringLiteral("missing: every page of the package fails with an error"));
            return;
        }
        QMap<QString, int> described; // ItemId -> first line
        for (qsizetype i = 0; i < view.descriptions->size(); ++i) {
            const QString& line = view.descriptions->at(i);
            // Counted from 1 with empty lines included, so that the number matches what an editor
            // shows.
            const int number = int(i) + 1;
            const QString where =
                QStringLiteral("%1 line %2").arg(view.descriptionsWhere).arg(number);
            if (line.isEmpty())
                continue;
            // Only a folder's text can hold characters outside GBK; a package's lines have already
            // been decoded from GBK.
            if (view.isFolder) {
                const QString missing = firstCharacterWithoutGbk(line);
                if (!missing.isEmpty())
                    error(where, QStringLiteral("character %1 has no GBK form").arg(missing));
            }
            const qsizetype equals = line.indexOf(u'=');
            // Covers both -1, no equals sign, and 0, nothing before it.
            if (equals <= 0) {
                warning(where, QStringLiteral("not ItemId=description: the program ignores it"));
                continue;
            }
            // Not trimmed or folded: "gl1=round" or "GL1 =round" is reported as no item, and GL1
            // itself then as having no description.
            const QString key = line.left(equals);
            if (described.contains(key)) {
                warning(where, QStringLiteral("a second description of %1: the first (line %2) is "
                                              "used")
                                   .arg(key)
                                   .arg(described.value(key)));
                continue;
            }
            described.insert(key, number);
            // The program looks the key up exactly as it spells the item (capital prefix).
            if (!itemIds.contains(key))
                warning(where, QStringLiteral("%1 is no item of the catalog").arg(key));
        }
        // A QSet has no fixed order, so the ids are sorted to give the same report on every run.
        // The order is that of text: GL10 comes before GL2.
        QStringList ids(itemIds.begin(), itemIds.end());
        std::sort(ids.begin(), ids.end());
        for (const QString& id : ids) {
            if (!described.contains(id))
                warning(id, QStringLiteral("no description in %1").arg(view.descriptionsWhere));
        }
    }

    // layerSizes: folded ItemId -> (ItemId, layer size)
    void checkFit(const CatalogView& view,
                  const std::map<QString, std::pair<QString, QSize>>& layerSizes) {
        if (!view.fitText)
            return;
        // The lines the program would skip, as its own reader finds them.
        const tavix::FitInfo parsed = tavix::ParseFitInfo(*view.fitText);
        QSet<int> badLines;
        const auto where = [&view](int number) {
            return QStringLiteral("%1 line %2").arg(view.fitWhere).arg(number);
        };
        for (const tavix::FitInfo::BadLine& bad : parsed.bad) {
            error(where(bad.number), bad.reason);
            // Remembered so that the loop below leaves these lines alone and a bad line is
            // reported once.
            badLines.insert(bad.number);
        }
        // Split keeps empty parts, so index plus 1 is the line number, which has to agree with the
        // numbers ParseFitInfo gives its bad lines. The trimming below also removes the \r of a
        // CRLF file.
        const QList<QByteArray> lines = view.fitText->split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty() || line.startsWith('#') || badLines.contains(number))
                continue;
            // simplified turns runs of spaces and tabs into one space, so no field comes out
            // empty. The fields are the item, x1, y1, x2 and y2; reading up to index 4 without a
            // size test rests on ParseFitInfo listing shorter lines as bad.
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QString given = QString::fromUtf8(fields[0]);
            // Matched as the program matches it: as resource names are, without case.
            const auto size = layerSizes.find(tavix::FoldedResourceName(given));
            if (size == layerSizes.end()) {
                error(where(number),
                      QStringLiteral("%1 names no item with a layer picture %1_1").arg(given));
                continue;
            }
            // Taken from the catalog, not from the line, so that a line starting with gl1 still
            // yields the prefix GL for the pair test.
            const QString id = size->second.first;
            const QSize layer = size->second.second;
            const double x1 = fields[1].toDouble();
            const double x2 = fields[3].toDouble();
            // The two points of a left/right pair run from left to right; the other way the
            // item would be turned by 90 degrees or more.
            if (kLeftRightPairs.contains(id.left(2)) && x2 <= x1)
                error(where(number),
                      QStringLiteral("%1 gives its points right to left (x %2, then %3): a %4 "
                                     "item's first point is its left one, or it is turned over")
                          .arg(given)
                          .arg(x1)
                          .arg(x2)
                          .arg(id.left(2)));
            // p = 0 reads fields 1 and 2, p = 1 reads fields 3 and 4, so a line can bring two
            // errors here, one for each point.
            for (int p = 0; p < 2; ++p) {
                const double x = fields[1 + 2 * p].toDouble();
                const double y = fields[2 + 2 * p].toDouble();
                // Coordinates start at 0, so the width itself is already outside: on a layer 120
                // pixels wide 119.5 passes and 120 does not.
                if (x >= layer.width() || y >= layer.height())
                    error(where(number),
                          QStringLiteral("(%1, %2) lies outside %3_1, which is %4 x %5 pixels")
                              .arg(x)
                              .arg(y)
                              .arg(id)
                              .arg(layer.width())
                              .arg(layer.height()));
            }
        }
    }

    QList<Finding>& findings_;
};

// The description lines of a text as the program splits it.
QList<QString> splitDescriptions(const QString& text) {
    // A line ends at \r, \n or the pair \r\n. "GL1=a\r\n\r\nGL2=b" gives three lines, the middle
    // one empty, so line numbers stay true.
    QList<QString> lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the \n of a pair, which would otherwise add an empty line after every
            // line of a CRLF text.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    // Keeps a last line that has no line end, while a text that does end with one gets no extra
    // empty line.
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

} // namespace

// Goes through the folder once, sorting files into pictures, cursors and the two texts, and skips
// a file after reporting it where build would refuse it. Subfolders are not entered.
QList<Finding> CheckFolder(const QString& folderPath) {
    QList<Finding> findings;
    Checker checker(findings);
    const QDir folder(folderPath);
    if (!QFileInfo(folderPath).isDir()) {
        checker.error(folderPath, QStringLiteral("no such folder"));
        return findings;
    }
    CatalogView view;
    bool descriptionsUnreadable = false; // reported already: not reported missing too
    // These names serve the messages about missing files; when a text is found, its name as
    // spelled on disk takes their place.
    view.descriptionsWhere = QStringLiteral("goodsinfo.txt");
    view.cursorWhere = QStringLiteral("CR0.cur");
    view.fitWhere = QStringLiteral("fit.txt");
    const QString canonicalFolder = QFileInfo(folderPath).canonicalFilePath();
    // Pictures and cursors are compared apart, so a cursor may bear the same name as a picture.
    ResourceNames pictureNames;
    ResourceNames cursorNames;
    // Sorted by name, so of two clashing files the same one is accepted on each run and the later
    // one gets the error. Hidden and system files are listed too and go through the same tests.
    for (const QFileInfo& info :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString fileName = info.fileName();
        const QString suffix = info.suffix().toLower();
        // Cuts the last suffix and its dot: GL1.v2.png becomes GL1.v2. A file called just .png
        // leaves an empty name and does not count as a picture.
        const QString given = fileName.left(fileName.size() - info.suffix().size() - 1);
        const QString name = given.toUpper();
        const bool picture = IsPictureSuffix(suffix) && !name.isEmpty();
        const bool cursor = suffix == u"cur" && !name.isEmpty();
        if (!picture && !cursor && fileName.compare(u"goodsinfo.txt", Qt::CaseInsensitive) != 0 &&
            fileName.compare(u"fit.txt", Qt::CaseInsensitive) != 0)
            continue;
        if (const QString problem = OutsideFileProblem(info, canonicalFolder); !problem.isEmpty()) {
            checker.error(fileName, problem + QStringLiteral(": build refuses it"));
            continue;
        }
        if (picture || cursor) {
            if (const QString problem = ResourceNameProblem(given); !problem.isEmpty()) {
                checker.error(fileName, problem + QStringLiteral(": build refuses it"));
                continue;
            }
            ResourceNames& names = picture ? pictureNames : cursorNames;
            if (const QString other = names.clash(given); !other.isEmpty()) {
                checker.error(fileName, QStringLiteral("the program takes %1 for %2 (names are "
                                                       "compared without case): build refuses it")
                                            .arg(given, other));
                continue;
            }
            // Entered only after both tests, so a refused name cannot cause a clash for a later
            // file.
            names.insert(given);
        }
        if (picture) {
            // emplace leaves the first picture in place when the name is taken, so
            // it->second.where names the file found earlier. The lambda copies the path because
            // info is gone by the time run calls it.
            const auto [it, inserted] = view.pictures.emplace(
                name, CatalogView::Picture{
                          fileName, [path = info.filePath()] { return LoadCatalogPicture(path); }});
            if (!inserted)
                checker.error(fileName, QStringLiteral("a second picture named %1 (beside %2): "
                                                       "build refuses it")
                                            .arg(name, it->second.where));
        } else if (cursor && name == u"CR0") {
            view.hasCursor = true;
        } else if (fileName.compare(u"goodsinfo.txt", Qt::CaseInsensitive) == 0) {
            view.descriptionsWhere = fileName;
            // Stateless makes a sequence cut off at the end of the text an error; otherwise the
            // decoder would hold it back and wait for more input.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text;
            try {
                // The assignment to text does the decoding, so hasError has its answer only after
                // this line. readFile reports failure by throwing.
                text = decoder.decode(readFile(info.filePath()));
            } catch (const Failure& e) {
                checker.error(fileName, QString::fromStdString(e.what()));
                descriptionsUnreadable = true;
                continue;
            }
            if (decoder.hasError()) {
                checker.error(fileName, QStringLiteral("not valid UTF-8"));
                descriptionsUnreadable = true;
                continue;
            }
            // A byte order mark left in place would become part of the first key, which would then
            // match no item.
            if (text.startsWith(QChar(0xfeff)))
                text.remove(0, 1);
            view.descriptions = splitDescriptions(text);
        } else if (fileName.compare(u"fit.txt", Qt::CaseInsensitive) == 0) {
            view.fitWhere = fileName;
            try {
                view.fitText = readFile(info.filePath());
            } catch (const Failure& e) {
                // fitText stays without a value, so run adds nothing about this file to the read
                // error.
                checker.error(fileName, QString::fromStdString(e.what()));
            }
        }
    }
    // An empty list in place of none keeps run from calling the file missing; the items are still
    // listed as having no description.
    if (descriptionsUnreadable)
        view.descriptions = QList<QString>();
    checker.run(view);
    return findings;
}

QList<Finding> CheckPackage(const QString& file) {
    QList<Finding> findings;
    Checker checker(findings);
    QString problem;
    // A file that cannot be opened as a package gives one finding and ends the check, as there is
    // nothing to gather.
    const auto module = ResourceModule::open(file, &problem);
    if (!module) {
        checker.error(file, problem);
        return findings;
    }
    CatalogView view;
    view.isFolder = false;
    view.cursorWhere = QStringLiteral("cursor CR0");
    view.descriptionsWhere = QStringLiteral("goodsinfo");
    view.fitWhere = QStringLiteral("fitinfo");
    ResourceNames pictureNames;
    // Holds names exactly as spelled, to drop repeated entries silently. Names that differ but
    // count as the same for the program go on to the clash test and are reported.
    QSet<QString> listed;
    for (const ResourceEntry& entry : module->entries()) {
        if (entry.type != u"BITMAP" || entry.name.startsWith(u'#'))
            continue;
        // Entries of one name (a damaged directory) are one picture to the program: the first.
        if (listed.contains(entry.name))
            continue;
        listed.insert(entry.name);
        if (const QString other = pictureNames.clash(entry.name); !other.isEmpty()) {
            checker.error(QStringLiteral("bitmap %1").arg(entry.name),
                          QStringLiteral("the program takes it for %1 (names are compared "
                                         "without case): it never shows this one")
                              .arg(other));
            continue;
        }
        pictureNames.insert(entry.name);
        const QString name = entry.name.toUpper();
        // The lambda holds its own copy of module and name for the later call. A missing result
        // becomes an Error, which run catches and reports under this bitmap's name.
        view.pictures.emplace(
            name, CatalogView::Picture{QStringLiteral("bitmap %1").arg(entry.name), [module, name] {
                                           auto image = module->bitmap(name);
                                           if (!image)
                                               throw Error("cannot be decoded as a bitmap");
                                           return *image;
                                       }});
    }
    view.hasCursor = module->hasCursorGroup(QStringLiteral("CR0"));
    // Without this resource descriptions stays empty of a value, which checkDescriptions reports
    // as an error.
    if (const auto text =
            module->customResource(QStringLiteral("TXT"), QStringLiteral("goodsinfo"))) {
        QList<QString> lines;
        for (const QByteArray& line : SplitGoodsInfoLines(*text))
            lines.push_back(DecodeGbk(line));
        view.descriptions = lines;
    }
    // The optional result is passed on as it is: a package without fit data simply skips that
    // check.
    view.fitText = module->customResource(QStringLiteral("TXT"), QStringLiteral("fitinfo"));
    checker.run(view);
    return findings;
}

// Returns 1 when there is at least one error and 0 otherwise, so warnings alone do not make the
// tool fail.
int ReportFindings(const QList<Finding>& findings) {
    int errors = 0;
    for (const Finding& f : findings) {
        errors += f.error ? 1 : 0;
        // The three texts go in with one arg call, so a %1 inside a file name is printed as it is
        // and not taken for a place to fill.
        const QString line = QStringLiteral("%1: %2: %3\n")
                                 .arg(f.error ? QStringLiteral("error") : QStringLiteral("warning"),
                                      Printable(f.where), Printable(f.what));
        std::fputs(line.toUtf8().constData(), stdout);
    }
    // What is not an error is a warning, so the two counts add up to the list's size. The cast to
    // int below is needed because %d expects an int and qsizetype may be wider.
    const qsizetype warnings = findings.size() - errors;
    std::printf("%d error%s, %d warning%s\n", errors, errors == 1 ? "" : "s", int(warnings),
                warnings == 1 ? "" : "s");
    std::fflush(stdout);
    return errors > 0 ? 1 : 0;
}

} // namespace tavix::pack
