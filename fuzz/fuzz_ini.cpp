// The settings file: the profile reader over whatever a user or another program left in it.
// Reading must never change the file or leave anything beside it.

#include "FuzzCheck.h"
#include "catalog/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

constexpr qsizetype kMaxProfileValue = 2047;

// One folder for the whole run, holding only the settings file; removed at exit.
const QString& IniPath() {
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tavix-fuzz-ini-XXXXXX");
        TAVIX_FUZZ_CHECK(dir->isValid());
        return dir;
    }();
    static const QString path = folder->filePath(QStringLiteral("config.ini"));
    return path;
}

void WriteWhole(const QString& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    TAVIX_FUZZ_CHECK(file != nullptr);
    TAVIX_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    TAVIX_FUZZ_CHECK(std::fclose(file) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = IniPath();
    WriteWhole(path, data, size);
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
