/*
 * Tests the text that gives each item four anchor numbers, first as parsed from bytes and then as
 * read out of a package file. The parsing tests check which lines are kept, which are reported by
 * number, and how item names are matched. The package tests write small modules into a temporary
 * folder, open them and watch a running count of parses to see that the result is reused. Opened
 * packages are shared by the whole process, so these tests drop them before they start and when
 * they end.
 */
#include "catalog/FitInfo.h"

#include "TestFiles.h"
#include "catalog/ResourceModule.h"
#include "catalog/ResourceWriter.h"

#include <gtest/gtest.h>

namespace tavix {
namespace {

TEST(FitInfo, ReadsGoodLinesAndListsBadOnesByNumber) {
    // Both kinds of line end, tabs and runs of spaces are accepted. Comment and blank lines yield
    // nothing but still count, so the first bad line, the one with three numbers, is number 5.
    const QByteArray text = "# anchors, one item a line\r\n"
                            "GL1 55 36 145 36\r\n"
                            "\r\n"
                            "HS1\t146 232.5   318 232\n"
                            "GL2 55 36 145\n"    // 5: a field missing
                            "GL3 55 36 x 36\n"   // 6: not a number
                            "GL4 -1 36 145 36\n" // 7: negative
                            "GL5 10 10 10 10\n"  // 8: no direction
                            "GL1 1 2 3 4\n"      // 9: given twice
                            "GL6 nan 1 2 3\n"    // 10
                            "GL7 1e9 1 2 3\n"    // 11: beyond any picture
                            "ED1 15 3 15 70";    // 12: no line end is fine
    const FitInfo info = ParseFitInfo(text);
    ASSERT_EQ(info.anchors.size(), 3);
    EXPECT_EQ(info.anchors.value(QStringLiteral("GL1")), (std::array<double, 4>{55, 36, 145, 36}));
    EXPECT_EQ(info.anchors.value(QStringLiteral("HS1")),
              (std::array<double, 4>{146, 232.5, 318, 232}));
    EXPECT_EQ(info.anchors.value(QStringLiteral("ED1")), (std::array<double, 4>{15, 3, 15, 70}));
    QList<int> numbers;
    for (const FitInfo::BadLine& b : info.bad) {
        numbers.append(b.number);
        EXPECT_FALSE(b.reason.isEmpty());
    }
    // The bad lines come in the order of the text, and one of them does not stop the parsing of
    // those after it.
    EXPECT_EQ(numbers, (QList<int>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(ParseFitInfo(QByteArray()).anchors.isEmpty());
}

TEST(FitInfo, ItemIdsAreMatchedAsResourceNamesAre) {
    // The program asks for the item as its picture is named; the line may spell it otherwise.
    const FitInfo info = ParseFitInfo("hs1 146 232 318 232\n"
                                      "Gl2 55 36 145 36\n"
                                      "HS1 1 2 3 4\n"         // 3: hs1 again
                                      "GL3 10 10 10.5 10.5\n" // 4: under a pixel apart
                                      "GL4 10 10 11 10\n");
    // The three that remain are hs1, Gl2 and GL4.
    EXPECT_EQ(info.anchors.size(), 3);
    EXPECT_EQ(info.anchors.value(QStringLiteral("HS1")),
              (std::array<double, 4>{146, 232, 318, 232}));
    // The lookup itself ignores case: the text says Gl2 and is asked for GL2, and GL4 is found as
    // gl4.
    ASSERT_NE(info.anchors.constFind(QStringLiteral("GL2")), info.anchors.cend());
    EXPECT_TRUE(info.anchors.contains(QStringLiteral("gl4")));
    // The points of GL3 differ by 0.5 each way, a distance of about 0.71, and are refused; those
    // of GL4 are exactly 1 apart and pass.
    EXPECT_FALSE(info.anchors.contains(QStringLiteral("GL3")));
    ASSERT_EQ(info.bad.size(), 2);
    EXPECT_EQ(info.bad[0].number, 3);
    EXPECT_EQ(info.bad[0].reason, QStringLiteral("HS1 is given twice"));
    EXPECT_EQ(info.bad[1].number, 4);
    EXPECT_TRUE(info.bad[1].reason.contains(QStringLiteral("less than a pixel apart")));
}

// A package holding only a fit text (none when the text is null).
void WriteFitPackage(const QString& path, const QByteArray& fitText) {
    ResourceWriter writer;
    // This entry is written in either case, so a package without anchors is still a module with a
    // resource in it.
    writer.add(ResourceId::fromText(QStringLiteral("TXT")),
               ResourceId::fromText(QStringLiteral("goodsinfo")), 0, QByteArray("GL1=a\r\n"));
    // Null means no entry at all; an empty text that is not null would still be written as an
    // entry.
    if (!fitText.isNull())
        writer.add(ResourceId::fromText(QStringLiteral("TXT")),
                   ResourceId::fromText(QStringLiteral("fitinfo")), 0, fitText);
    test::WriteFile(path, writer.buildModule());
}

TEST(FitInfo, APackagesAnchorsAreParsedOnceAndAgainWhenItIsOpenedAfresh) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.dat"));
    WriteFitPackage(path, "GL1 55 36 145 36\nbroken line\n");
    ForgetOpenedPackagesForTests();
    // The counter runs on through the whole process, so the checks compare with its value at this
    // point and not with fixed numbers.
    const int before = PackageFitAnchorsParsedForTests();

    const auto first = PackageFitAnchors(OpenPackage(path));
    // The broken line is left out without costing the package its good one.
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->value(QStringLiteral("gl1")), (std::array<double, 4>{55, 36, 145, 36}));
    // Every later fit of the same opened package takes the same anchors without reading again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PackageFitAnchors(OpenPackage(path)), first);
    // Four lookups so far, the first and three in the loop, have cost one parse.
    EXPECT_EQ(PackageFitAnchorsParsedForTests(), before + 1);

    // Rewritten and opened again: the new anchors, read once more.
    WriteFitPackage(path, "GL1 10 20 90 20\nGL2 1 1 9 9\n");
    // With the opened packages dropped, the next opening has to take the rewritten file.
    ForgetOpenedPackagesForTests();
    const auto second = PackageFitAnchors(OpenPackage(path));
    EXPECT_EQ(PackageFitAnchorsParsedForTests(), before + 2);
    ASSERT_EQ(second->size(), 2);
    EXPECT_EQ(second->value(QStringLiteral("GL1")), (std::array<double, 4>{10, 20, 90, 20}));
    EXPECT_EQ(PackageFitAnchors(OpenPackage(path)), second);
    // The lookup just above added no parse: the count is still one for each of the two openings.
    EXPECT_EQ(PackageFitAnchorsParsedForTests(), before + 2);
    // Leaves no package of the vanishing temporary folder to the tests that follow.
    ForgetOpenedPackagesForTests();
}

TEST(FitInfo, APackageWithoutAnchorsOrNoPackageGivesNone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.dat"));
    WriteFitPackage(path, QByteArray());
    ForgetOpenedPackagesForTests();
    EXPECT_TRUE(PackageFitAnchors(OpenPackage(path))->isEmpty());
    // Even without a package the result can be dereferenced, so a caller needs no null check
    // before asking for an anchor.
    EXPECT_TRUE(PackageFitAnchors(nullptr)->isEmpty());
    ForgetOpenedPackagesForTests();
}

} // namespace
} // namespace tavix
