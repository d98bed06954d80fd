// The lanes' reduction gives exactly the scalar one's remainders, bit for bit, for every kind of
// p: a slip in its 32-bit pieces, its carries or its conversion would move remainders by amounts
// the decisions' margins can hide from the picture tests.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "app/picture/picture_lanes.h"
#include "app/picture/quick_sine.h"

namespace {

// Twelve fixed edge values (both zeros, the smallest subnormal, just below and at 1, π, the
// quick-sine thresholds, infinity, NaN and a negative), followed by 20000 rounds of three random
// values each, 60012 in all. The fixed seed gives the same values on every run.
std::vector<double> powersOfEveryKind() {
    std::vector<double> powers{0.0,
                               -0.0,
                               0x1p-1074,
                               std::nextafter(1.0, 0.0),
                               1.0,
                               std::numbers::pi,
                               kQuickSineTrusted,
                               std::nextafter(kQuickSineLimit, 0.0),
                               kQuickSineLimit,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               -1.0};
    std::mt19937_64 random(25);
    for (int32_t i = 0; i < 20000; ++i) {
        powers.push_back(std::bit_cast<double>(random()));                       // any bits at all
        // random() >> 12 keeps 52 bits, and multiplying by 2^-52 gives a fraction in [0, 1); ldexp
        // then places 1 plus that fraction in binade i % 64, for example i = 3 gives a value in
        // [8, 16).
        powers.push_back(std::ldexp(1.0 + (random() >> 12) * 0x1p-52, i % 64));  // 1 to 2^64, each binade
        // Shifting by 24 to 63 bits gives an integer of 40 bits down to 1 bit. Its multiple of π
        // is then moved one ulp towards zero or towards kQuickSineLimit, alternating with i.
        powers.push_back(std::nextafter(static_cast<double>(random() >> (i % 40 + 24)) * std::numbers::pi,
                                        i % 2 == 0 ? 0.0 : kQuickSineLimit));  // next to multiples of π
    }
    return powers;
}

TEST(Lanes, ReduceBitForBitAsTheScalarReduction) {
    const std::vector<double> powers = powersOfEveryKind();
    const auto count = static_cast<int32_t>(powers.size());
    std::vector<double> expected(powers.size());
    // Both buffers have kLaneGroup extra elements past count, so the lanes can handle whole
    // groups; resize fills padded's extra elements with zero.
    std::vector<double> reduced(powers.size() + kLaneGroup);
    std::vector<double> padded(powers);
    padded.resize(powers.size() + kLaneGroup);
    // The narrow lanes always run; when wide lanes are unavailable, the narrow lanes simply run a
    // second time.
    for (const bool wide : {false, LanesWideAvailable()}) {
        for (const SinePi pi : {SinePi::kExact, SinePi::kX87}) {
            for (const double limit : {kQuickSineLimit, kQuickSineTrusted}) {
                QuickSignedRemainders(powers.data(), count, pi, limit, expected.data());
                LaneSettings settings{};
                settings.wide = wide;
                LanesSignedRemainders(settings, padded.data(), count, pi, limit, reduced.data());
                int32_t differing = 0;
                for (int32_t i = 0; i < count; ++i) {
                    // Comparing bits counts -0.0 against 0.0 as a difference and lets equal NaNs
                    // match, where == would treat every NaN as different.
                    if (std::bit_cast<uint64_t>(reduced[i]) != std::bit_cast<uint64_t>(expected[i])) {
                        // Every mismatch is counted, but only the first three of each combination
                        // are reported.
                        if (differing++ < 3) {
                            ADD_FAILURE()
                                << (wide ? "wide" : "narrow") << " lanes, limit " << limit << ": p " << powers[i]
                                << " gave " << reduced[i] << " where the scalar reduction gives " << expected[i];
                        }
                    }
                }
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

}  // namespace
