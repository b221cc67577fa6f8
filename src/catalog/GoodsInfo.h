#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavix {

// Splits the GBK "goodsinfo" text into lines: a line ends at CR, LF or CR LF; a zero byte ends
// the text.
QList<QByteArray> SplitGoodsInfoLines(const QByteArray& text);

// The description of one ItemId: the first line beginning with key + "=" (bytes, case-sensitive),
// without that prefix, every "|" replaced by CR LF. Empty when no line matches.
QByteArray LookupGoodsInfo(const QByteArray& itemKey, const QList<QByteArray>& lines);
// The same, straight from the whole text, without splitting it: a catalog's text of thousands of
// lines costs a search per lookup instead of a copy of every line per page.
QByteArray LookupGoodsInfo(const QByteArray& itemKey, const QByteArray& text);

// GBK bytes to Unicode, for display only.
QString DecodeGbk(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);

} // namespace tavix
