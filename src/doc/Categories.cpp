/*
 * Turns a tab-separated text into the table of categories and hands it out in table, stacking or
 * save order. Parsing takes the first line that is neither empty nor a # comment as the header,
 * reads each later one through a Row that checks its fields, and at the end compares the
 * categories with each other. The built-in text is parsed on first use and then kept, and a fault
 * in it ends the program, while a faulty test text throws Error. Lookups go through ActiveTable,
 * where a test table hides the built-in one. Callers get views and pointers into that table, not
 * copies.
 */
#include "doc/Categories.h"

#include "imaging/Error.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <optional>

namespace tavix {

namespace {

const char kBuiltInTable[] =
#include "CategoryTableText.inc"
    ;

// The words allowed in the fit column, matched with case: "necktie" is not found.
const QHash<QString, FitRule>& FitRules() {
    static const QHash<QString, FitRule> rules{
        {QStringLiteral("None"), FitRule::None},
        {QStringLiteral("Glasses"), FitRule::Glasses},
        {QStringLiteral("HairStyle"), FitRule::HairStyle},
        {QStringLiteral("Headdress"), FitRule::Headdress},
        {QStringLiteral("EarLobes"), FitRule::EarLobes},
        {QStringLiteral("Necklace"), FitRule::Necklace},
        {QStringLiteral("Necktie"), FitRule::Necktie},
        {QStringLiteral("Chest"), FitRule::Chest},
    };
    return rules;
}

// One row's fields by column name, with the errors naming the line and the column.
class Row {
public:
    Row(const QHash<QString, int>& columns, QStringList fields, int line)
        : columns_(columns), fields_(std::move(fields)), line_(line) {}

    QString text(const char* column) const {
        // An unknown column name would quietly give index 0, the first field, so a name asked for
        // here must also stand in kColumns, which the header is checked against. The index is in
        // range because rows of another width are refused before a Row is made.
        const QString value = fields_.at(columns_.value(QString::fromLatin1(column)));
        if (value.isEmpty())
            fail(column, QStringLiteral("is empty"));
        return value;
    }
    // A name that the program uses as an object or picture name.
    QString name(const char* column) const {
        static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        const QString value = text(column);
        if (!word.match(value).hasMatch())
            fail(column, QStringLiteral("'%1' is not a name").arg(value));
        return value;
    }
    // The field holds a bare folder name and the result is the path around it: "hats" becomes
    // "\pic\hats\".
    QString folder(const char* column) const {
        const QString value = text(column);
        if (value.contains(QLatin1Char('\\')) || value.contains(QLatin1Char('/')) ||
            value == QLatin1String(".") || value == QLatin1String(".."))
            fail(column, QStringLiteral("'%1' is not one folder name").arg(value));
        return QStringLiteral("\\pic\\") + value + QStringLiteral("\\");
    }
    bool flag(const char* column) const {
        const QString value = text(column);
        if (value == QLatin1String("yes"))
            return true;
        if (value != QLatin1String("no"))
            fail(column, QStringLiteral("'%1' where yes or no belongs").arg(value));
        return false;
    }
    int number(const char* column) const {
        bool ok = false;
        const int value = text(column).toInt(&ok);
        // Fractions fail here, and so do values beyond the range of int.
        if (!ok)
            fail(column, QStringLiteral("'%1' is not a whole number").arg(text(column)));
        return value;
    }
    // Comma-separated whole numbers, exactly `count` of them.
    std::vector<int> numbers(const char* column, int count) const {
        const QStringList parts = text(column).split(QLatin1Char(','));
        std::vector<int> out;
        for (const QString& part : parts) {
            bool ok = false;
            // Blanks around a part are dropped, so "10, 20" reads as 10 and 20.
            out.push_back(part.trimmed().toInt(&ok));
            if (!ok)
                break;
        }
        if (parts.size() != count || static_cast<int>(out.size()) != count)
            fail(column, QStringLiteral("'%1' is not %2 whole numbers separated by commas")
                             .arg(text(column))
                             .arg(count));
        return out;
    }
    // The numbers are left, top, width and height, not two corners: "10,20,30,40" is 30 wide and
    // 40 high. Left and top may be negative.
    QRect place(const char* column) const {
        const std::vector<int> v = numbers(column, 4);
        if (v[2] <= 0 || v[3] <= 0)
            fail(column, QStringLiteral("'%1' has no area").arg(text(column)));
        return QRect(v[0], v[1], v[2], v[3]);
    }
    [[noreturn]] void fail(const char* column, const QString& what) const {
        // Column and text are filled in by a single arg call, so a "%1" inside a field's own text
        // is not taken for a placeholder.
        throw Error(QStringLiteral("category table, line %1, column %2: %3")
                        .arg(line_)
                        .arg(QString::fromLatin1(column), what)
                        .toStdString());
    }

private:
    // Held by reference, so the map must outlive the row; ParseCategoryTable makes each Row as a
    // temporary while its map is alive.
    const QHash<QString, int>& columns_;
    QStringList fields_;
    int line_;
};

// Columns the header must name, in any order; further columns are allowed and ignored.
const char* const kColumns[] = {"key",   "prefix", "scan",    "click", "layer",     "button",
                                "menu",  "hint",   "caption", "fit",   "undo",      "layerplace",
                                "stack", "save",   "shadow",  "twin",  "twinplace", "pair",
                                "angle", "place",  "above"};

Category ReadRow(const Row& row) {
    Category c;
    c.key = row.name("key");
    c.prefix = row.text("prefix");
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Z]{2}$"));
    if (!twoLetters.match(c.prefix).hasMatch())
        row.fail("prefix", QStringLiteral("'%1' is not two capital letters").arg(c.prefix));
    c.scanFolder = row.folder("scan");
    c.clickFolder = row.folder("click");
    c.layerName = row.name("layer");
    c.buttonName = row.name("button");
    c.menuItemName = row.name("menu");
    c.hint = row.text("hint").toUtf8();
    c.caption = row.text("caption").toUtf8();
    c.undoName = row.text("undo").toUtf8();
    const QString fit = row.text("fit");
    // Checked before the lookup, since value() would give a default rule for an unknown word
    // instead of an error.
    if (!FitRules().contains(fit))
        row.fail("fit", QStringLiteral("unknown fitting rule '%1'").arg(fit));
    c.fit = FitRules().value(fit);
    c.layerPlace = row.place("layerplace");
    c.stack = row.number("stack");
    // CheckUnique compares categories with one another only, so a clash with the logo has to be
    // caught here.
    if (c.stack == kLogoStack)
        row.fail("stack", QStringLiteral("%1 is the logo's place").arg(kLogoStack));
    c.saveOrder = row.number("save");
    c.shadow = row.flag("shadow");
    // A dash means no twin, because text() refuses an empty field. The twinplace field is then not
    // read and may hold anything.
    if (row.text("twin") != QLatin1String("-")) {
        c.twinName = row.name("twin");
        c.twinPlace = row.place("twinplace");
    }
    c.anchorsLeftToRight = row.flag("pair");
    c.showsAngle = row.flag("angle");
    const std::vector<int> place = row.numbers("place", 2);
    c.buttonPlace = QPoint(place[0], place[1]);
    c.buttonAbove = row.name("above");
    return c;
}

// Two categories must not share what the program finds a category by.
void CheckUnique(const std::vector<Category>& table) {
    QHash<QString, QString> seen; // name -> what it names
    // Prefixes and keys get a leading word with a blank, which Row::name never lets through, so
    // they cannot clash with other names. Layer, button, menu item and twin names share one space,
    // even within a row: a layer and a button both called Hat are refused.
    const auto claim = [&seen](const QString& name, const QString& what) {
        if (seen.contains(name))
            throw Error(QStringLiteral("category table: '%1' names both %2 and %3")
                            .arg(name, seen.value(name), what)
                            .toStdString());
        seen.insert(name, what);
    };
    for (const Category& c : table) {
        claim(QStringLiteral("prefix ") + c.prefix, c.key);
        claim(QStringLiteral("key ") + c.key, c.key);
        for (const QString& name : {c.layerName, c.buttonName, c.menuItemName, c.twinName})
            if (!name.isEmpty())
                claim(name, c.key);
    }
    // Stacking places must differ, but save orders may repeat.
    QHash<int, QString> stacks;
    for (const Category& c : table) {
        if (stacks.contains(c.stack))
            throw Error(QStringLiteral("category table: %1 and %2 share the stacking place %3")
                            .arg(stacks.value(c.stack), c.key)
                            .arg(c.stack)
                            .toStdString());
        stacks.insert(c.stack, c.key);
    }
}

std::vector<Category> ParseBuiltIn() {
    try {
        return ParseCategoryTable(BuiltInCategoryTableText());
    } catch (const Error& e) {
        qFatal("the built-in %s", e.what());
    }
}

// Empty means that the built-in table is in use.
std::optional<std::vector<Category>>& TestTable() {
    static std::optional<std::vector<Category>> table;
    return table;
}

const std::vector<Category>& ActiveTable() {
    // Asked on each call, so setting or resetting the test table takes effect at once; with one
    // set, the built-in text need not be parsed at all.
    if (TestTable())
        return *TestTable();
    static const std::vector<Category> builtIn = ParseBuiltIn();
    return builtIn;
}

std::vector<const Category*> SortedBy(int Category::*key) {
    std::vector<const Category*> out;
    // The loop variable must stay a reference, or the pointers would point at a copy that is gone.
    for (const Category& c : Categories())
        out.push_back(&c);
    // Equal keys keep their table order: rows A, B, C with save orders 3, 1, 3 come out as B, A,
    // C.
    std::stable_sort(out.begin(), out.end(),
                     [key](const Category* a, const Category* b) { return a->*key < b->*key; });
    return out;
}

} // namespace

std::vector<Category> ParseCategoryTable(const QString& text) {
    std::vector<Category> table;
    QHash<QString, int> columns;
    qsizetype width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Lines may end in CR LF; the CR would otherwise stick to the last field or column name.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Counted from 1 with skipped lines included, so it matches what an editor shows.
        const int lineNumber = static_cast<int>(i + 1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        // An empty map means that the header is still to come. Should it name a column twice, the
        // later one counts.
        if (columns.isEmpty()) {
            for (qsizetype f = 0; f < fields.size(); ++f)
                columns.insert(fields[f], static_cast<int>(f));
            for (const char* column : kColumns)
                if (!columns.contains(QString::fromLatin1(column)))
                    throw Error(QStringLiteral("category table, line %1: the header names no "
                                               "column %2")
                                    .arg(lineNumber)
                                    .arg(QString::fromLatin1(column))
                                    .toStdString());
            width = fields.size();
            continue;
        }
        // Trailing tabs count as empty fields, so a row must have exactly as many tabs as the
        // header.
        if (fields.size() != width)
            throw Error(QStringLiteral("category table, line %1: %2 fields instead of %3")
                            .arg(lineNumber)
                            .arg(fields.size())
                            .arg(width)
                            .toStdString());
        table.push_back(ReadRow(Row(columns, fields, lineNumber)));
    }
    if (table.empty())
        throw Error("category table: no category");
    CheckUnique(table);
    return table;
}

QString BuiltInCategoryTableText() {
    return QString::fromUtf8(kBuiltInTable);
}

// The span looks into the table itself. For the built-in table it stays valid while the program
// runs, for a test table until that is replaced or reset.
std::span<const Category> Categories() {
    return ActiveTable();
}

// An empty text brings the built-in table back. A faulty one throws before the assignment, so the
// former table stays in use.
void SetCategoryTableForTests(const QString& text) {
    if (text.isEmpty())
        TestTable().reset();
    else
        TestTable() = ParseCategoryTable(text);
}

std::vector<const Category*> CategoriesByStack() {
    return SortedBy(&Category::stack);
}

std::vector<const Category*> CategoriesBySaveOrder() {
    return SortedBy(&Category::saveOrder);
}

// Compared with case, and at most one category matches as prefixes are unique. An unknown prefix
// ends the program, so this is not a way to test whether one exists.
const Category& CategoryByPrefix(const QString& prefix) {
    for (const Category& c : Categories())
        if (c.prefix == prefix)
            return c;
    qFatal("unknown category prefix %s", qPrintable(prefix));
}

} // namespace tavix
