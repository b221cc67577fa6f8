#include "catalog/IniFile.h"

#include "catalog/Paths.h"
#include "imaging/Error.h"
#include "imaging/FileBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <dirent.h>
#include <optional>
#include <utility>
#include <vector>

namespace tavix {

namespace {

constexpr qsizetype kMaxProfileValue = 2047;

// One line of the file as read: its bytes without the line end, and the line end itself, so
// that lines the program does not change are written back byte for byte.
struct IniLine {
    QByteArray text;
    QByteArray end;
};

std::vector<IniLine> SplitIniLines(const QByteArray& data) {
    std::vector<IniLine> lines;
    qsizetype start = 0;
    const qsizetype size = data.size();
    while (start < size) {
        qsizetype pos = start;
        while (pos < size && data[pos] != '\n' && data[pos] != '\r')
            ++pos;
        IniLine line;
        line.text = data.mid(start, pos - start);
        if (pos < size) {
            const qsizetype endLength =
                (data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n') ? 2 : 1;
            line.end = data.mid(pos, endLength);
            pos += endLength;
        }
        lines.push_back(std::move(line));
        start = pos;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString FromFile(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}

QByteArray ToFile(const QString& text) {
    return text.toLocal8Bit();
}

bool SameName(const QByteArray& bytes, const QString& name) {
    return FromFile(bytes).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// "[name]" (blanks allowed around it): the section's name, or nothing for other lines.
std::optional<QByteArray> SectionName(const QByteArray& line) {
    const QByteArray trimmed = TrimBlanks(line);
    if (!trimmed.startsWith('['))
        return std::nullopt;
    qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        close = trimmed.size();
    return TrimBlanks(trimmed.mid(1, close - 1));
}

// "key = value": the key, or nothing for comments and lines without '='.
std::optional<QByteArray> KeyName(const QByteArray& line) {
    const QByteArray trimmed = TrimBlanks(line);
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return TrimBlanks(trimmed.left(equals));
}

QByteArray ValueOf(const QByteArray& line) {
    QByteArray value = TrimBlanks(line.mid(line.indexOf('=') + 1));
    // A value in matching quotes comes back without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

struct KeyPlace {
    qsizetype section = -1; // line of the section header, -1 when the section is missing
    qsizetype key = -1;     // line of the key, -1 when the key is missing
    qsizetype lastKey = -1; // last key line of the section, -1 when it holds none
};

// The first section of that name and the first key of that name in it.
KeyPlace FindKey(const std::vector<IniLine>& lines, const QString& section, const QString& key) {
    KeyPlace place;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i) {
        const std::optional<QByteArray> header = SectionName(lines[i].text);
        if (header) {
            if (place.section >= 0)
                break;
            if (SameName(*header, section))
                place.section = i;
            continue;
        }
        if (place.section < 0)
            continue;
        const std::optional<QByteArray> name = KeyName(lines[i].text);
        if (!name)
            continue;
        place.lastKey = i;
        if (place.key < 0 && SameName(*name, key))
            place.key = i;
    }
    return place;
}

// Settings files are small text: a pipe, a device or an oversized file counts as unreadable.
bool ReadFileBytes(const QString& fileName, QByteArray& data) {
    std::optional<QByteArray> bytes = ReadRegularFile(fileName, kMaxSettingsFileBytes);
    if (!bytes)
        return false;
    data = *std::move(bytes);
    return true;
}

bool ReplaceFile(const QString& fileName, const QByteArray& data) {
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray Join(const std::vector<IniLine>& lines) {
    QByteArray data;
    for (const IniLine& line : lines) {
        data += line.text;
        data += line.end;
    }
    return data;
}

} // namespace

QString IniReadString(const QString& fileName, const QString& section, const QString& key,
                      const QString& def) {
    QByteArray data;
    if (!ReadFileBytes(fileName, data))
        return def;
    const std::vector<IniLine> lines = SplitIniLines(data);
    const KeyPlace place = FindKey(lines, section, key);
    if (place.key < 0)
        return def;
    QString value = FromFile(ValueOf(lines[static_cast<std::size_t>(place.key)].text));
    if (value.size() > kMaxProfileValue) {
        qsizetype cut = kMaxProfileValue;
        // Never keep half of a surrogate pair.
        if (value[cut - 1].isHighSurrogate())
            --cut;
        value.truncate(cut);
    }
    return value;
}

void IniWriteString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value) {
    const QString failure = "Unable to write to " + fileName;
    const QFileInfo info(fileName);
    const bool exists = info.exists() || info.isSymLink();
    QByteArray data;
    // A file that is there but cannot be read is never replaced by one without its content.
    if (exists && !ReadFileBytes(fileName, data)) {
        if (value.isEmpty())
            return;
        throw Error(failure.toStdString());
    }
    std::vector<IniLine> lines = SplitIniLines(data);
    const KeyPlace place = FindKey(lines, section, key);

    if (value.isEmpty()) {
        // Deleting: nothing to do when the key is not there, and a failure is not reported.
        if (!exists || place.key < 0)
            return;
        lines.erase(lines.begin() + place.key);
        ReplaceFile(fileName, Join(lines));
        return;
    }

    // New lines end like the file's first line, or with a bare LF in a new file.
    QByteArray newline = "\n";
    if (!lines.empty() && !lines.front().end.isEmpty())
        newline = lines.front().end;
    const QByteArray encodedValue = ToFile(value);

    if (place.key >= 0) {
        IniLine& line = lines[static_cast<std::size_t>(place.key)];
        const qsizetype equals = line.text.indexOf('=');
        line.text = TrimBlanks(line.text.left(equals)) + '=' + encodedValue;
    } else {
        const IniLine keyLine{ToFile(key.trimmed()) + '=' + encodedValue, newline};
        if (place.section >= 0) {
            const qsizetype after = place.lastKey >= 0 ? place.lastKey : place.section;
            IniLine& previous = lines[static_cast<std::size_t>(after)];
            if (previous.end.isEmpty())
                previous.end = newline;
            lines.insert(lines.begin() + after + 1, keyLine);
        } else {
            if (!lines.empty() && lines.back().end.isEmpty())
                lines.back().end = newline;
            lines.push_back({'[' + ToFile(section.trimmed()) + ']', newline});
            lines.push_back(keyLine);
        }
    }
    if (!ReplaceFile(fileName, Join(lines)))
        throw Error(failure.toStdString());
}

} // namespace tavix
