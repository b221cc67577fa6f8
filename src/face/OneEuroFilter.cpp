#include "face/OneEuroFilter.h"

#include <cmath>
#include <numbers>

namespace tavix {

namespace {

// The weight of a new sample in an exponential smoother of cut-off `cutoffHz`, `dt` seconds on.
double Alpha(double cutoffHz, double dt) {
    const double tau = 1.0 / (2.0 * std::numbers::pi * cutoffHz);
    return 1.0 / (1.0 + tau / dt);
}

} // namespace

double OneEuroFilter::filter(double value, double timeSeconds) {
    const double dt = timeSeconds - time_;
    if (!primed_ || !(dt > 0) || !std::isfinite(value_)) {
        primed_ = true;
        value_ = value;
        speed_ = 0;
        time_ = timeSeconds;
        return value;
    }
    const double rawSpeed = (value - value_) / dt;
    speed_ += Alpha(settings_.derivativeCutoffHz, dt) * (rawSpeed - speed_);
    const double cutoff = settings_.minCutoffHz + settings_.beta * std::abs(speed_);
    value_ += Alpha(cutoff, dt) * (value - value_);
    time_ = timeSeconds;
    return value_;
}

} // namespace tavix
