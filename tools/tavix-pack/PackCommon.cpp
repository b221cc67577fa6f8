#include "PackCommon.h"

#include "catalog/GoodsInfo.h"

#include <QFile>
#include <QStringDecoder>

namespace tavix::pack {

void fail(const QString& message) {
    throw Failure(message.toStdString());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    return bytes;
}

QString firstCharacterWithoutGbk(const QString& text) {
    // The conversion substitutes what GBK lacks instead of failing, so each character is
    // checked by converting it back.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        if (tavix::DecodeGbk(tavix::EncodeGbk(piece)) != piece)
            return QStringLiteral("U+%1").arg(piece.toUcs4().value(0), 4, 16, QChar(u'0'));
        i += length;
    }
    return {};
}

QByteArray utf8ToGbk(const QByteArray& utf8, const QString& path) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        fail(QStringLiteral("%1: not valid UTF-8").arg(path));
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QString missing = firstCharacterWithoutGbk(text);
    if (!missing.isEmpty())
        fail(QStringLiteral("%1: character %2 has no GBK form").arg(path, missing));
    return tavix::EncodeGbk(text);
}

} // namespace tavix::pack
