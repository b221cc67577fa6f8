// The English face: choosing the language, loading the compiled-in translation, captions that
// fit their controls in both languages, and decisions that never read a shown text.

#include "forms/TImage.h"
#include "support/EditFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"
#include "ui/FrmView.h"
#include "ui/Language.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace tavix;
using namespace tavix::test;

namespace {

// The English translation installed for the life of the object.
class English {
public:
    English() {
        // A failed load leaves nothing installed, and Qt then shows the source texts, which are
        // Chinese here. The result is kept in loaded_ so that a test can check it with QVERIFY.
        loaded_ = translator_.load(QStringLiteral(":/i18n/tavix_en.qm"));
        if (loaded_)
            QCoreApplication::installTranslator(&translator_);
    }
    // Runs on every way out of a test, including the early return of a failed QVERIFY or QCOMPARE,
    // so English does not leak into the next test. Removing a translator that was not installed
    // does nothing.
    ~English() { QCoreApplication::removeTranslator(&translator_); }
    bool loaded() const { return loaded_; }
    const QTranslator& translator() const { return translator_; }

private:
    // Qt does not take ownership of an installed translator, so it has to live as long as its
    // installation.
    QTranslator translator_;
    bool loaded_ = false;
};

// Plain words let the data rows state the expected language and make a failed QCOMPARE readable.
QString LanguageName(Language l) {
    return l == Language::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

} // namespace

// QtTest runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot of the same name. The installed translators belong to the application and so
// are shared by all the tests.
class LanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLanguageIsChosen_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("config"); // the Language= value; empty for no file
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Only the program name, so these rows leave the choice to the config or the locale.
        const QStringList none{QStringLiteral("tavix")};
        QTest::newRow("zh locale") << none << QString() << "zh_CN.UTF-8"
                                   << "zh";
        QTest::newRow("zh_TW locale") << none << QString() << "zh_TW"
                                      << "zh";
        // C, C.UTF-8 and POSIX name no language and are expected to give Chinese, while a named
        // language other than Chinese, such as de_DE, gives English.
        QTest::newRow("C locale") << none << QString() << "C"
                                  << "zh";
        QTest::newRow("C.UTF-8 locale") << none << QString() << "C.UTF-8"
                                        << "zh";
        QTest::newRow("POSIX locale") << none << QString() << "POSIX"
                                      << "zh";
        QTest::newRow("English locale") << none << QString() << "en_GB.UTF-8"
                                        << "en";
        QTest::newRow("German locale") << none << QString() << "de_DE"
                                       << "en";
        QTest::newRow("config beats locale") << none << "en"
                                             << "zh_CN"
                                             << "en";
        // The spaces and capitals must not matter. The fr_FR locale alone would give "en", so "zh"
        // can only come from the config.
        QTest::newRow("config in any case") << none << " ZH "
                                            << "fr_FR"
                                            << "zh";
        // An unknown word must fall through to the next source and not count as English: "fr" is
        // skipped and zh_CN decides.
        QTest::newRow("unknown config passed over") << none << "fr"
                                                    << "zh_CN"
                                                    << "zh";
        QTest::newRow("--lang beats config") << QStringList{"tavix", "--lang", "zh"} << "en"
                                             << "en_US"
                                             << "zh";
        QTest::newRow("--lang=en") << QStringList{"tavix", "--lang=en"} << "zh"
                                   << "C"
                                   << "en";
        // "xx" is skipped and the config decides. The C locale would have given "zh", so "en"
        // shows that the config was asked before the locale.
        QTest::newRow("unknown --lang passed over") << QStringList{"tavix", "--lang", "xx"} << "en"
                                                    << "C"
                                                    << "en";
        // The option is the last argument, so there is no following word to read, and de_DE
        // decides.
        QTest::newRow("--lang without a word")
            << QStringList{"tavix", "--lang"} << QString() << "de_DE"
            << "en";
    }

    void theLanguageIsChosen() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, config);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Each row gets a fresh directory. With an empty config no file is written, which also
        // covers a missing config.ini.
        QTemporaryDir dir;
        if (!config.isEmpty()) {
            QDir(dir.path()).mkpath(QStringLiteral("sys"));
            // The file object ends with this block, which flushes and closes it before
            // ChooseLanguage reads the directory.
            QFile f(dir.filePath(QStringLiteral("sys/config.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[sys]\r\nbackgrd=a.bmp\r\nLanguage=" + config.toUtf8() + "\r\n");
        }
        QCOMPARE(LanguageName(ChooseLanguage(arguments, dir.path(), locale)), expected);
    }

    // Both languages load; every English entry has a text; the windows show it.
    void bothLanguagesLoad() {
        QVERIFY(InstallLanguage(*qApp, Language::Chinese));
        {
            // This fixture is gone before the English translator is installed; the English
            // captions are checked on a new one.
            EditFixture zh;
            QCOMPARE(zh.w().ImgBtZoomIn->Hint(), QStringLiteral("放大"));
            QCOMPARE(zh.w().MItemPhoto->text(), QStringLiteral("相片"));
        }
        English en;
        QVERIFY(en.loaded());
        QFile ts(QStringLiteral(TAVIX_TS_FILE));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&ts);
        QString context;
        int entries = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            // In a .ts file the name of a context comes before its messages, so the last name read
            // applies to each source that follows, up to the next name.
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("source")) {
                const QString source = xml.readElementText();
                // Asks the translator itself, because tr() would fall back to the source text and
                // hide a missing entry. Here a missing entry comes back empty.
                const QString text = en.translator().translate(context.toUtf8().constData(),
                                                               source.toUtf8().constData());
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(context + ": " + source));
                ++entries;
            }
        }
        // The loop also ends on an XML error, and with no entries it would check nothing, so a
        // minimum count is required.
        QVERIFY(entries > 40);
        EditFixture f;
        QCOMPARE(f.w().ImgBtZoomIn->Hint(), QStringLiteral("Zoom in"));
        QCOMPARE(f.w().ImgBtZoomIn->ToolTipText(), QStringLiteral("Zoom in (+)"));
        QCOMPARE(f.w().MItemPhoto->text(), QStringLiteral("Photo"));
        QCOMPARE(f.w().buttonOf(CategoryByPrefix("GL"))->Hint(), QStringLiteral("Glasses"));
    }

    // The captions of the detail and about windows size themselves to their text from a fixed
    // corner: each must end before the control to its right (or the window's edge).
    void captionsFitTheirControls_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }

    void captionsFitTheirControls() {
        QFETCH(bool, english);
        // Declared before the windows so that the translator is in place when they are built and
        // outlives them. It stays null in the Chinese row.
        std::unique_ptr<English> en;
        if (english)
            en = std::make_unique<English>();
        TFrmView view;
        TFrmAbout about;
        const int viewRight = view.width() - 8; // inside the frame
        // Each pair holds a label and the x its text may not pass. Label4, for instance, is the
        // limit for Label3 and is itself measured against Label5.
        const std::pair<QLabel*, int> rooms[] = {
            {view.Label1, view.Label2->x()}, {view.Label3, view.Label4->x()},
            {view.Label4, view.Label5->x()}, {view.Label5, viewRight},
            {view.Label6, view.Label7->x()}, {view.Label7, viewRight},
            {about.LabAbout, about.width()},
        };
        for (const auto& [label, right] : rooms) {
            // The text is measured line by line with the label's own font, and the longest line
            // counts. A label at x 20 with a widest line of 60 ends at 80, which fits a limit of
            // 80 but not 79.
            int widest = 0;
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            QVERIFY2(label->x() + widest <= right,
                     qPrintable(QStringLiteral("%1 \"%2\" ends at %3, past %4")
                                    .arg(label->objectName(), label->text())
                                    .arg(label->x() + widest)
                                    .arg(right)));
        }
    }

    // The angle's direction word is only shown: a rotation in English turns the same way.
    void theDirectionWordIsOnlyShown() {
        // Each call builds a new fixture with the same picture and area, so the results differ
        // only by direction and language.
        const auto turn = [](bool up) {
            EditFixture f;
            SetLayer(f.w(), f.w().layerOf(CategoryByPrefix("HS")), MarkedPicture(40, 30),
                     QRect(50, 50, 80, 60));
            f.fake.cursor = QPoint(-5000, -5000);
            // The steps only set the angle; the turn button's handler is called afterwards, and
            // then the picture and the word are read.
            for (int i = 0; i < 5; ++i)
                f.w().StepAngle(up);
            f.w().ImgBtTurnClick();
            return std::make_pair(f.w().layerOf(CategoryByPrefix("HS"))->Picture(),
                                  f.w().LabAngle->toolTip());
        };
        // Both Chinese runs must come before the translator below, which stays installed until the
        // end of the test.
        const auto [zhUp, zhUpWord] = turn(true);
        const auto [zhDown, zhDownWord] = turn(false);
        QCOMPARE(zhUpWord, QStringLiteral("逆时针"));
        English en;
        const auto [enUp, enUpWord] = turn(true);
        const auto [enDown, enDownWord] = turn(false);
        QCOMPARE(enUpWord, QStringLiteral("Counter-clockwise"));
        QCOMPARE(enDownWord, QStringLiteral("Clockwise"));
        QVERIFY(enUp == zhUp);
        QVERIFY(enDown == zhDown);
        // Without this check, a picture that never turned would pass the two comparisons above.
        QVERIFY(enUp != enDown);
    }
};

// Supplies main() with the application object that qApp refers to. The .moc include is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LanguageTest)
#include "language_test.moc"
