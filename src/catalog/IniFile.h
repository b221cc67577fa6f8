#pragma once

// The settings file (sys/config.ini) and any other INI profile.

#include <QString>

namespace tavix {

// INI profile access with the Windows rules: section and key names matched without case, values
// returned trimmed (and without enclosing quotes), at most 2047 characters, `def` when the file,
// section or key is missing. Lines are 8-bit text in the local code page.
QString IniReadString(const QString& fileName, const QString& section, const QString& key,
                      const QString& def);

// Writes (or, for an empty value, deletes) a key, keeping all other content. The new file is
// written beside the old one and renamed into place. A failed write throws tavix::Error with
// "Unable to write to <fileName>" and leaves the old file intact; a failed delete is ignored.
void IniWriteString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value);

} // namespace tavix
