// Catalog packages: opening a resource module from its bytes, then every lookup the program
// makes on a package (the page loader's bitmaps, cursor group and descriptions, and the listing).

#include "FuzzCheck.h"
#include "catalog/GoodsInfo.h"
#include "catalog/ResourceModule.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavix::fuzz::ExpectOnlyTavixErrors([&] {
        const auto module = tavix::ResourceModule::fromBytes(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        if (!module)
            return;
        // Names as the page loader builds them, in other cases and in the numeric form.
        for (const char* name : {"HS1", "hs1", "HS1_1", "Hs1_1", "logo", "LOGO", "AD", "#1"}) {
            const QString key = QString::fromLatin1(name);
            const bool listed = module->hasBitmap(key);
            TAVIX_FUZZ_CHECK(listed == module->bitmapData(key).has_value());
            const auto dib = module->bitmapData(key);
            if (dib && tavix::fuzz::DibIsCostly(*dib, 0))
                continue;
            if (const auto picture = module->bitmap(key)) {
                TAVIX_FUZZ_CHECK(listed);
                TAVIX_FUZZ_CHECK(!picture->isNull());
            }
        }
        module->hasCursorGroup(QStringLiteral("CR0"));
        module->hasCursorGroup(QStringLiteral("cr0"));
        const char* const descriptions[][2] = {{"TXT", "goodsinfo"}, {"txt", "GOODSINFO"}};
        for (const auto& [type, name] : descriptions) {
            if (const auto text =
                    module->customResource(QString::fromLatin1(type), QString::fromLatin1(name))) {
                const QList<QByteArray> lines = tavix::SplitGoodsInfoLines(*text);
                tavix::DecodeGbk(tavix::LookupGoodsInfo("HS1", lines));
            }
        }
        module->entries();
    });
    return 0;
}
