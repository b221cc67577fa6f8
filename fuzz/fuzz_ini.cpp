// The settings file: the profile reader over whatever a user or another program left in it.
// Reading must never change the file or leave anything beside it.

#include "FuzzCheck.h"
#include "catalog/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

constexpr qsizetype kMaxProfileValue = 2047;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = tavix::fuzz::RunFile("config.ini");
    tavix::fuzz::WriteWhole(path, data, size);
    tavix::fuzz::ExpectOnlyTavixErrors([&] {
        // The program's one key, in other cases and with blanks around the names, and a miss.
        const QString def = QStringLiteral("<default>");
        const char* const keys[][2] = {
            {"sys", "backgrd"}, {"SYS", "BackGrd"}, {" sys ", " backgrd "}, {"sys", "missing"}};
        for (const auto& [section, key] : keys) {
            const QString value = tavix::IniReadString(path, QString::fromLatin1(section),
                                                       QString::fromLatin1(key), def);
            TAVIX_FUZZ_CHECK(value.size() <= kMaxProfileValue);
        }
    });
    // Reads leave the file as it was and nothing beside it.
    QFile file(path);
    TAVIX_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    TAVIX_FUZZ_CHECK(
        after.size() == static_cast<qsizetype>(size) &&
        (size == 0 || after == QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                       static_cast<qsizetype>(size))));
    const QDir folder = QFileInfo(path).dir();
    TAVIX_FUZZ_CHECK(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .size() == 1);
    return 0;
}
