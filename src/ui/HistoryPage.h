#pragma once

#include "catalog/PageLoaders.h"
#include "doc/LookHistory.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

namespace tavix {

// A page of a customer's saved looks in the strip's five slots: each slot shows the look's
// thumbnail (from its header, the pictures left undecoded) with the date it was saved under it.

// The looks of the customer's history, as listed.
struct HistoryList {
    std::vector<SavedLook> looks;
};

// The date as a slot shows it and its hint names it; an unknown date has a text of its own.
QString LookDateText(const QDateTime& date);

// Fills the slots with the looks from the 1-based `start` on, and `paths` with the look file
// behind each slot (empty for a slot left white). Returns true only when all five slots
// received a look; false with nothing changed when `looks` holds fewer entries than `start`.
// A look whose header can no longer be read (changed or removed since it was listed) gives a
// white "No Image" slot.
bool LoadHistoryPage(SlotPage& page, std::array<QString, kSlotCount>& paths,
                     const std::vector<SavedLook>& looks, int start);

// Every slot white and empty, as a strip with nothing to show.
void ClearHistoryPage(SlotPage& page, std::array<QString, kSlotCount>& paths);

} // namespace tavix
