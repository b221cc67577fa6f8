// The "goodsinfo" description text of a package: line splitting, lookups and GBK decoding.

#include "FuzzCheck.h"
#include "catalog/GoodsInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavix::fuzz::ExpectOnlyTavixErrors([&] {
        const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                        static_cast<qsizetype>(size));
        const QList<QByteArray> lines = tavix::SplitGoodsInfoLines(text);
        for (const QByteArray& line : lines) {
            TAVIX_FUZZ_CHECK(!line.contains('\r') && !line.contains('\n') && !line.contains('\0'));
        }
        QList<QByteArray> keys{"HS1", "hs1", "HS12", "GL5", ""};
        // The key of the first line, so that lookups also hit lines the fuzzer made up.
        if (!lines.isEmpty()) {
            const qsizetype equals = lines.front().indexOf('=');
            if (equals >= 0)
                keys.append(lines.front().left(equals));
        }
        for (const QByteArray& key : keys) {
            const QByteArray description = tavix::LookupGoodsInfo(key, lines);
            tavix::DecodeGbk(description);
        }
        const QString decoded = tavix::DecodeGbk(text);
        tavix::EncodeGbk(decoded);
    });
    return 0;
}
