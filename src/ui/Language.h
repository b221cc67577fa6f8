#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QCoreApplication;

namespace tavix {

// The language the program shows its texts in. The Chinese texts are the source; English comes
// from the translation compiled into the program.
enum class Language { Chinese, English };

// "zh" or "en" (any case); nothing for any other word.
std::optional<Language> LanguageByCode(const QString& code);

// The language of a system locale name ("zh_CN.UTF-8", "de_DE", "C"): Chinese for zh and for
// the C/POSIX locale (a machine with no locale set), English for every other.
Language LanguageOfLocale(const QString& localeName);

// The locale the system asks for messages in: LC_ALL, else LC_MESSAGES, else LANG; "C" when
// none is set.
QString SystemLocaleName();

// The program's choice: `--lang zh|en` (or `--lang=..`) on the command line first, then
// `Language=` in the [sys] section of sys/config.ini, then the system locale. A word neither
// knows is passed over.
Language ChooseLanguage(const QStringList& arguments, const QString& appDir,
                        const QString& localeName);

// Installs the translation for `language` on the application (Chinese needs none); false when
// the compiled-in translation is missing.
bool InstallLanguage(QCoreApplication& app, Language language);

} // namespace tavix
