/*
 * Changes the tray's vector, where a look's position is its index, and checks capacity or bounds
 * before touching it.
 */
#include "ui/CompareTray.h"

namespace tavix {

bool CompareTray::keep(KeptLook look) {
    if (full())
        return false;
    looks_.push_back(std::move(look));
    return true;
}

void CompareTray::replace(int index, KeptLook look) {
    if (index < 0 || index >= size())
        return;
    looks_[static_cast<std::size_t>(index)] = std::move(look);
}

void CompareTray::drop(int index) {
    // Erasing outside the vector would be undefined behaviour.
    if (index < 0 || index >= size())
        return;
    looks_.erase(looks_.begin() + index);
}

} // namespace tavix
