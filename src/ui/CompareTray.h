#pragma once

#include "doc/Composition.h"
#include "ui/Sheet.h"

#include <QImage>
#include <QList>
#include <QString>
#include <vector>

namespace tavix {

// A look kept for comparing: the composition as it was when kept (pictures shared, never
// copied), drawn once, and the items it shows as the sheet lists them.
struct KeptLook {
    Composition composition;
    QImage picture; // the composite as the sheet prints it (scale 2)
    QList<SheetItem> items;
};

// The looks a customer is comparing, in the order they were kept. It lives as long as the
// customer stays on the stage; saved looks are the ones that last.
class CompareTray {
public:
    static constexpr int kCapacity = 4;

    int size() const { return static_cast<int>(looks_.size()); }
    bool empty() const { return looks_.empty(); }
    bool full() const { return size() >= kCapacity; }
    const KeptLook& at(int index) const { return looks_.at(static_cast<std::size_t>(index)); }
    const std::vector<KeptLook>& looks() const { return looks_; }

    // Adds `look` at the end; false (and nothing kept) when the tray is full, so the caller
    // can ask which look it replaces.
    bool keep(KeptLook look);
    // Puts `look` in place of the look at `index`; an index outside the tray does nothing.
    void replace(int index, KeptLook look);
    // Drops the look at `index`; the later ones move up. An index outside does nothing.
    void drop(int index);
    void clear() { looks_.clear(); }

private:
    std::vector<KeptLook> looks_;
};

} // namespace tavix
