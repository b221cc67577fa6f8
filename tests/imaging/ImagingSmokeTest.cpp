/*
 * Checks that the picture size limit stays above 48 million pixels.
 */
#include "imaging/Limits.h"

#include <gtest/gtest.h>

TEST(Limits, PixelLimitCoversPhonePhotos) {
    EXPECT_GT(tavix::kMaxPicturePixels, 48'000'000);
}
