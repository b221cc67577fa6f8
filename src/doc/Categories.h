#pragma once

#include "face/Fitting.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <span>
#include <vector>

namespace tavix {

// One catalog category: everything that differs from one category to the next. The rows come
// from src/ui/categories.tsv (its header explains the columns), which the content build and the
// packer read too; the program reads the table's text as the build embedded it.
struct Category {
    QString key;          // stable English name, for settings and traces
    QString prefix;       // the two letters of its item names in the package
    QString scanFolder;   // listed at start-up, spelt as the scan spells it ("\pic\...\")
    QString clickFolder;  // paged by the category button, spelt as the click spells it
    QString layerName;    // object name of its stage layer
    QString buttonName;   // object name of its button, also its picture's name
    QString menuItemName; // object name of its layer-menu item, also its picture's name
    // Source texts (UTF-8), translated in the context "Category".
    QByteArray hint;     // the button's hint
    QByteArray caption;  // the layer menu's text
    QByteArray undoName; // names an edit of this layer
    FitRule fit = FitRule::None;
    QRect layerPlace;                // its layer's place on the stage before anything is applied
    int stack = 0;                   // place on the stage, bottom to top
    int saveOrder = 0;               // place in a saved composite, bottom to top
    bool shadow = false;             // the saved composite draws a drop shadow under it
    QString twinName;                // a mirrored layer that follows this one (empty: none)
    QRect twinPlace;                 // that layer's place
    bool anchorsLeftToRight = false; // the catalog's two anchors are a left-to-right pair
    bool showsAngle = false;         // fitting it to the face shows the turn in the angle control
    QPoint buttonPlace;              // the top left corner of its 32 x 32 button
    QString buttonAbove;             // the window-level control the button lies directly above
};

// Reads a category table from its text (the format of categories.tsv: '#' comment lines, one
// header line naming the columns, one tab-separated row per category). Throws tavix::Error with
// the line and the column at fault for a table the program cannot use.
std::vector<Category> ParseCategoryTable(const QString& text);

// Every category, in the layer menu's order.
std::span<const Category> Categories();

// Replaces the table the program uses with one read from `text` (an empty text goes back to the
// built-in one). Only for tests, and only while no main window exists: windows keep one control
// of each kind per category of the table they were built with. Throws as ParseCategoryTable.
void SetCategoryTableForTests(const QString& text);

// The built-in table's text, as the build embedded it from categories.tsv.
QString BuiltInCategoryTableText();

// The categories in their stacking order on the stage, bottom to top.
std::vector<const Category*> CategoriesByStack();
// The categories in their order in a saved composite, bottom to top.
std::vector<const Category*> CategoriesBySaveOrder();

// The stacking place of the shop's logo layer among the categories' (Category::stack).
inline constexpr int kLogoStack = 8;

// The category of a two-letter prefix; the program's own callers only pass known ones.
const Category& CategoryByPrefix(const QString& prefix);

} // namespace tavix
