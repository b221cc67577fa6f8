// The One-Euro filter on made-up signals sampled at 30 per second.

#include "face/OneEuroFilter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace tavix {
namespace {

constexpr double kDt = 1.0 / 30;

double StandardDeviation(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    double sum = 0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / static_cast<double>(v.size()));
}

// A still value with a pixel of noise: the output barely moves, and a constant comes back exact.
TEST(OneEuroFilter, StillSignalIsSmoothed) {
    OneEuroFilter f({1.0, 0.1, 1.0});
    std::vector<double> out;
    unsigned seed = 7;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = static_cast<double>((seed >> 16) % 2001) / 1000.0 - 1.0; // -1..1
        const double y = f.filter(100 + noise, i * kDt);
        if (i >= 30)
            out.push_back(y);
    }
    EXPECT_LT(StandardDeviation(out), 0.25); // the input's is about 0.58

    OneEuroFilter still({1.0, 0.1, 1.0});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(still.filter(42.5, i * kDt), 42.5);
}

// A steady movement: the speed term raises the cut-off, so the lag behind the signal is a
// fraction of the one a plain low-pass of the same still smoothing has.
TEST(OneEuroFilter, MovingSignalLagsLittle) {
    const double speed = 150; // units a second: 5 a frame
    struct Case {
        const char* name;
        OneEuroSettings settings;
        double lagAtMost;
        double lagAtLeast;
    };
    const Case cases[] = {
        {"adaptive", {1.0, 0.1, 1.0}, 2.0, 0.0},
        {"plain low-pass", {1.0, 0.0, 1.0}, 1000, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneEuroFilter f(c.settings);
        double lag = 0;
        for (int i = 0; i < 90; ++i) {
            const double x = speed * i * kDt;
            lag = x - f.filter(x, i * kDt);
            EXPECT_GE(lag, -1e-9) << "it never runs ahead of a steady movement";
        }
        EXPECT_LE(lag, c.lagAtMost);
        EXPECT_GE(lag, c.lagAtLeast);
    }
}

// The first sample, one whose time does not move forward (a video that starts again) and the one
// after a reset come back unchanged; time stamps, not the order of calls, set the smoothing.
TEST(OneEuroFilter, RestartsAndTimeStamps) {
    OneEuroFilter f({1.0, 0.1, 1.0});
    EXPECT_EQ(f.filter(10, 5.0), 10);
    EXPECT_NE(f.filter(20, 5.0 + kDt), 20);
    EXPECT_EQ(f.filter(30, 5.0 + kDt), 30) << "same time stamp";
    EXPECT_EQ(f.filter(40, 1.0), 40) << "time going back";
    f.reset();
    EXPECT_EQ(f.filter(-3, 1.0 + kDt), -3);

    // A longer gap between samples lets the output come nearer the new value.
    OneEuroFilter quick({1.0, 0.1, 1.0});
    OneEuroFilter slow({1.0, 0.1, 1.0});
    quick.filter(0, 0);
    slow.filter(0, 0);
    EXPECT_GT(slow.filter(10, 0.5), quick.filter(10, kDt));
}

} // namespace
} // namespace tavix
