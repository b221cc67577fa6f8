#pragma once

namespace tavix {

// The One-Euro filter's three settings. A still signal is smoothed with `minCutoffHz`; the
// cut-off rises by `beta` per unit of speed (units per second), so a moving signal is followed
// with little lag; the speed itself is smoothed with `derivativeCutoffHz`.
struct OneEuroSettings {
    double minCutoffHz = 1.0;
    double beta = 0.0;
    double derivativeCutoffHz = 1.0;
};

// An adaptive low-pass filter for one noisy coordinate: smooth when still, quick when moving.
// Pure: time comes with each sample (seconds), never from a clock.
class OneEuroFilter {
public:
    explicit OneEuroFilter(OneEuroSettings settings = {}) : settings_(settings) {}

    // The smoothed value at `timeSeconds`. The first sample, and one whose time does not move
    // forward (a restarted source), starts the filter afresh and comes back unchanged.
    double filter(double value, double timeSeconds);
    // Forgets the history: the next sample comes back unchanged.
    void reset() { primed_ = false; }

private:
    OneEuroSettings settings_;
    bool primed_ = false;
    double value_ = 0;
    double speed_ = 0;
    double time_ = 0;
};

} // namespace tavix
