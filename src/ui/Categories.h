#pragma once

#include "face/Fitting.h"

#include <QStringList>
#include <optional>
#include <span>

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
    const char* undoName; // names an edit of this layer (context "Category")
};

// Every category, in the layer menu's order.
std::span<const Category> Categories();

// The category of a two-letter prefix; the program's own callers only pass known ones.
const Category& CategoryByPrefix(const char* prefix);

} // namespace tavix
