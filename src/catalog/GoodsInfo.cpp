#include "catalog/GoodsInfo.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <iconv.h>

namespace tavix {

QList<QByteArray> SplitGoodsInfoLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype size = text.indexOf('\0');
    if (size < 0)
        size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype pos = start;
        while (pos < size && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        lines.append(text.mid(start, pos - start));
        if (pos < size && text[pos] == '\r' && pos + 1 < size && text[pos + 1] == '\n')
            ++pos;
        start = pos + 1;
    }
    return lines;
}

namespace {

bool IsGbkLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xfe;
}

bool IsGbkTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xfe && c != 0x7f;
}

// Every "|" that is a character of its own becomes CR LF. The second byte of a double-byte GBK
// character may have the value of "|"; it is part of that character and stays.
QByteArray ExpandLineBreaks(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsGbkLeadByte(c) && i + 1 < text.size() &&
            IsGbkTrailByte(static_cast<unsigned char>(text[i + 1]))) {
            out.append(text[i]);
            out.append(text[i + 1]);
            ++i;
        } else if (c == '|') {
            out.append("\r\n");
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

// glibc's converter, for a Qt built without ICU (which then knows no GBK).
QByteArray IconvConvert(const QByteArray& input, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray output;
    QByteArray in = input;
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // An undecodable byte: skip it and go on, as the decoders of the program do.
            ++inPtr;
            --inLeft;
        }
    }
    iconv_close(cd);
    return output;
}

} // namespace

QByteArray LookupGoodsInfo(const QByteArray& itemKey, const QList<QByteArray>& lines) {
    const QByteArray key = itemKey + '=';
    for (const QByteArray& line : lines) {
        if (line.startsWith(key))
            return ExpandLineBreaks(line.mid(key.size()));
    }
    return {};
}

QByteArray LookupGoodsInfo(const QByteArray& itemKey, const QByteArray& text) {
    const QByteArray key = itemKey + '=';
    qsizetype end = text.indexOf('\0');
    if (end < 0)
        end = text.size();
    const QByteArray lines = QByteArray::fromRawData(text.constData(), end);
    // The first occurrence of the key at the start of a line is the first line beginning with it.
    for (qsizetype at = lines.indexOf(key); at >= 0; at = lines.indexOf(key, at + 1)) {
        if (at > 0 && lines[at - 1] != '\r' && lines[at - 1] != '\n')
            continue;
        const qsizetype from = at + key.size();
        qsizetype lineEnd = from;
        while (lineEnd < end && lines[lineEnd] != '\r' && lines[lineEnd] != '\n')
            ++lineEnd;
        return ExpandLineBreaks(text.mid(from, lineEnd - from));
    }
    return {};
}

QString DecodeGbk(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    if (decoder.isValid())
        return decoder.decode(bytes);
    const QByteArray utf16 = IconvConvert(bytes, "UTF-16LE", "GBK");
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray EncodeGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    if (encoder.isValid())
        return encoder.encode(text);
    return IconvConvert(text.toUtf8(), "GBK", "UTF-8");
}

} // namespace tavix
