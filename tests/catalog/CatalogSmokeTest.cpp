/*
 * Pins the slot count, so changing it fails here.
 */
#include "catalog/PageLoaders.h"

#include <gtest/gtest.h>

TEST(Slots, StripHasFiveSlots) {
    EXPECT_EQ(tavix::kSlotCount, 5);
}
