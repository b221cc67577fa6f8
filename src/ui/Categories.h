#pragma once

#include "face/Fitting.h"

#include <QPoint>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

class QAction;

namespace tavix {

class TImage;
class TFrmTavix;
struct MainState;

// One catalog category: everything that differs from one category to the next. The rows come
// from src/ui/categories.tsv, which the content build reads too.
struct Category {
    const char* key;         // stable English name, for settings and traces
    const char* prefix;      // the two letters of its item names in the package
    const char* scanFolder;  // listed at start-up, spelt as the scan spells it
    const char* clickFolder; // paged by the category button, spelt as the click spells it
    std::optional<QStringList> MainState::*files;
    TImage* TFrmTavix::*layer;
    TImage* TFrmTavix::*button;
    QAction* TFrmTavix::*menuItem;
    const char* menuItemName; // object name of the menu item, also its picture's name
    const char* hint;         // the button's hint (context "Category")
    const char* caption;      // the layer menu's text (context "Category")
    FitRule fit;
    const char* undoName;     // names an edit of this layer (context "Category")
    int stack;                // place on the stage, bottom to top
    int saveOrder;            // place in a saved composite, bottom to top
    bool shadow;              // the saved composite draws a drop shadow under it
    TImage* TFrmTavix::*twin; // a mirrored layer that follows this one, or null
    bool anchorsLeftToRight;  // the catalog's two anchors are a left-to-right pair
    bool showsAngle;          // fitting it to the face shows the turn in the angle control
    QPoint buttonPlace;       // the top left corner of its 32 x 32 button
    const char* buttonName;   // object name of the button, also its picture's name
    const char* buttonAbove;  // the window-level control the button lies directly above
};

// Every category, in the layer menu's order.
std::span<const Category> Categories();

// The categories in their stacking order on the stage, bottom to top.
std::vector<const Category*> CategoriesByStack();
// The categories in their order in a saved composite, bottom to top.
std::vector<const Category*> CategoriesBySaveOrder();

// The stacking place of the shop's logo layer among the categories' (Category::stack).
inline constexpr int kLogoStack = 8;

// The category of a two-letter prefix; the program's own callers only pass known ones.
const Category& CategoryByPrefix(const char* prefix);

} // namespace tavix
