/*
 * Reads descriptions from key=value text in GBK: splits it into lines, looks up one key, turns "|"
 * into line breaks and converts to and from QString. The lookup takes either the split lines or
 * the whole text, and the tests run both forms on the same input because they must agree.
 */
#include "catalog/GoodsInfo.h"

#include <gtest/gtest.h>

using tavix::DecodeGbk;
using tavix::EncodeGbk;
using tavix::LookupGoodsInfo;
using tavix::SplitGoodsInfoLines;

namespace {

// A char pointer alone would end the array at the first zero byte; the size keeps what follows it.
QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

TEST(GoodsInfoTest, SplitsAtEveryLineEndAndStopsAtZero) {
    // CR LF, CR and LF each end one line, so "e" followed by CR CR LF gives "e" and an empty line.
    // The zero ends the text: "g" and "h" are dropped.
    const QByteArray text = Bytes("a\r\nb\rc\nd\n\ne\r\r\nf\0g\nh", 19);
    EXPECT_EQ(SplitGoodsInfoLines(text), (QList<QByteArray>{"a", "b", "c", "d", "", "e", "", "f"}));
    EXPECT_EQ(SplitGoodsInfoLines("one\r\n"), QList<QByteArray>{"one"});
    EXPECT_TRUE(SplitGoodsInfoLines(Bytes("\0HS1=x", 6)).isEmpty());
    EXPECT_TRUE(SplitGoodsInfoLines({}).isEmpty());
}

TEST(GoodsInfoTest, LookupTakesTheFirstExactKey) {
    const QByteArray text("hs1=lower case\r\n"
                          "HS10=ten\r\n"
                          "HS1=Line one|Line two\r\n"
                          "HS3=first\r\n"
                          "HS3=second\r\n"
                          "HS2\r\n"
                          "HS4 =blank before the equals\r\n"
                          "xHS5=not at the start\r\n"
                          "HS6=a=b||c|\r\n"
                          "HS7=\r\n");
    const QList<QByteArray> lines = SplitGoodsInfoLines(text);
    struct Case {
        const char* key;
        QByteArray expected;
    };
    // A key without "=", an empty value and a missing key give the same empty result. HS6 is cut
    // at its first "=" only, and each "|" becomes CR LF, even the last.
    const Case cases[] = {
        {"HS1", "Line one\r\nLine two"},
        {"hs1", "lower case"},
        {"HS10", "ten"},
        {"HS3", "first"},
        {"HS2", ""},
        {"HS4", ""},
        {"HS5", ""},
        {"HS6", "a=b\r\n\r\nc\r\n"},
        {"HS7", ""},
        {"HS8", ""},
        {"H", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookupGoodsInfo(c.key, lines), c.expected) << c.key;
        EXPECT_EQ(LookupGoodsInfo(c.key, text), c.expected) << c.key << " in the whole text";
    }
}

// The lookup in the whole text against the lookup in its split lines, over every kind of line
// end, a zero byte, keys inside lines and a text that ends without a line end.
TEST(GoodsInfoTest, TheWholeTextLookupAgreesWithTheSplitLines) {
    const QByteArray texts[] = {
        QByteArray("HS1=a\rHS2=b\nHS3=c\r\nHS4=d"),
        QByteArray("\n\r\nHS1=after blank lines\r\rHS2=x|y"),
        QByteArray("HS2=b\0HS1=after the zero\r\n", 26),
        QByteArray("xHS1=inside\nHS11=eleven\nHS1=one\nHS1=two"),
        QByteArray("HS1=HS2=nested\r\n=HS3=\r\nHS3=three\n"),
        QByteArray("HS1"),
        QByteArray(),
    };
    for (const QByteArray& text : texts) {
        const QList<QByteArray> lines = SplitGoodsInfoLines(text);
        for (const char* key : {"HS1", "HS2", "HS3", "HS4", "HS11", "HS", ""}) {
            EXPECT_EQ(LookupGoodsInfo(key, text), LookupGoodsInfo(key, lines))
                << key << " in " << text.toStdString();
        }
    }
}

TEST(GoodsInfoTest, ChineseDescriptionsRoundTrip) {
    const QString text = QString::fromUtf8("发型 HS1，短发");
    const QByteArray gbk = EncodeGbk(text);
    // Fixes the bytes themselves, as a round trip would also succeed with another encoding used
    // both ways.
    EXPECT_EQ(gbk.left(4), QByteArray::fromHex("b7a2d0cd"));
    EXPECT_EQ(DecodeGbk(gbk), text);

    const QList<QByteArray> lines =
        SplitGoodsInfoLines("HS1=" + EncodeGbk(QString::fromUtf8("第一行|第二行")) + "\r\n");
    EXPECT_EQ(DecodeGbk(LookupGoodsInfo("HS1", lines)), QString::fromUtf8("第一行\r\n第二行"));
}

TEST(GoodsInfoTest, TheSecondByteOfAChineseCharacterIsNoLineBreak) {
    // U+4E85 and U+8C84 are 81 7C and D8 7C in GBK: their second byte has the value of "|".
    const QString text = QString::fromUtf8("亅貄|貄");
    const QByteArray gbk = EncodeGbk(text);
    ASSERT_EQ(gbk, QByteArray::fromHex("817cd87c7cd87c"));
    // Only the fifth byte is a separator; the 7C bytes before it and the last one belong to their
    // lead bytes 81 and D8.
    const QList<QByteArray> lines = SplitGoodsInfoLines("HS1=" + gbk);
    EXPECT_EQ(DecodeGbk(LookupGoodsInfo("HS1", lines)), QString::fromUtf8("亅貄\r\n貄"));
}

} // namespace
