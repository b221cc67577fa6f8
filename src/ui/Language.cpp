/*
 * Settles which language the program runs in and installs its translation. ChooseLanguage asks the
 * command line, then the settings file, then the locale name it is given, and the first recognised
 * answer wins. SystemLocaleName can supply that name, and InstallLanguage acts on the result.
 */
#include "ui/Language.h"

#include "catalog/IniFile.h"
#include "catalog/Paths.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tavix {

std::optional<Language> LanguageByCode(const QString& code) {
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("zh"))
        return Language::Chinese;
    if (c == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

Language LanguageOfLocale(const QString& localeName) {
    const QString name = localeName.trimmed();
    if (name.isEmpty() || name == QLatin1String("C") || name.startsWith(QLatin1String("C.")) ||
        name == QLatin1String("POSIX") || name.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
        return Language::Chinese;
    return Language::English;
}

QString SystemLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty string counts as unset, so the next one is asked.
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

Language ChooseLanguage(const QStringList& arguments, const QString& appDir,
                        const QString& localeName) {
    // Starts past the program's own name. An unknown word doesn't end the search: "--lang xx
    // --lang=en" still gives English. A final "--lang" with no word after it is ignored.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        std::optional<Language> chosen;
        if (a == QLatin1String("--lang") && i + 1 < arguments.size())
            chosen = LanguageByCode(arguments[i + 1]);
        else if (a.startsWith(QLatin1String("--lang=")))
            chosen = LanguageByCode(a.mid(7));
        if (chosen)
            return *chosen;
    }
    if (!appDir.isEmpty()) {
        const QString config = ResolveAppPath(appDir, QStringLiteral("\\sys\\config.ini"));
        if (const std::optional<Language> chosen = LanguageByCode(IniReadString(
                config, QStringLiteral("sys"), QStringLiteral("Language"), QString())))
            return *chosen;
    }
    return LanguageOfLocale(localeName);
}

bool InstallLanguage(QCoreApplication& app, Language language) {
    if (language == Language::Chinese)
        return true;
    // The application is the parent, so it deletes the translator at its own end; a translator
    // that fails to load is deleted here at once.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/tavix_en.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace tavix
