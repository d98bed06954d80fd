// How close the picture comes to the cost of its own pow: for each picture, in one run, PictureDraw
// on one thread and on every thread against a loop that calls the pattern's pow once per pixel of
// the same picture (with the pattern's distance) on one thread, and that loop spread over every
// thread by the same worker pool, which is as fast as the pool and the cores let any picture be. The pictures whose
// every pixel needs its own pow are those of el 2 or more and df below 0.001 at the top-left origin; the default
// picture is there for comparison. Prints the median of the rounds for each and the ratios to the pow loop, then the
// largest ratios among the pow-bound pictures. Portable: built natively and for Windows, where it is run under Wine.
// Not a test; run by hand:
//   pow_floor [ROUNDS [WIDTH HEIGHT [EL DF]]]   (EL DF: that picture alone, top-left, in both modes)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/parameters.h"
#include "app/pattern.h"
#include "app/picture/picture.h"
#include "app/picture/worker_pool.h"

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PowRows {
    const Parameters* parameters;
    std::vector<float> columnSquares;
    std::vector<double> sums;  // one per piece, so that the calls are kept
};

constexpr int32_t kRowsPerPiece = 8;

PowRows powRowsFor(const Parameters& parameters) {
    PowRows rows{&parameters, std::vector<float>(static_cast<size_t>(parameters.pictureWidth)), {}};
    for (int32_t x = 0; x < parameters.pictureWidth; ++x) {
        rows.columnSquares[static_cast<size_t>(x)] = PatternColumnSquare(parameters, x);
    }
    rows.sums.resize(static_cast<size_t>((parameters.pictureHeight + kRowsPerPiece - 1) / kRowsPerPiece));
    return rows;
}

// The pattern's pow once per pixel of one piece's rows, with the pattern's distance.
void powPiece(void* context, int32_t piece) {
    PowRows& rows = *static_cast<PowRows*>(context);
    const Parameters& parameters = *rows.parameters;
    const PlatformPow pow = PatternPowFunction();
    const int32_t end = std::min(parameters.pictureHeight, (piece + 1) * kRowsPerPiece);
    double sum = 0.0;
    for (int32_t y = piece * kRowsPerPiece; y < end; ++y) {
        const double rowSquare = PatternRowSquare(parameters, y);
        for (const float columnSquare : rows.columnSquares) {
            sum += PatternPower(columnSquare, rowSquare, parameters.el, pow);
        }
    }
    rows.sums[static_cast<size_t>(piece)] = sum;
}

double powLoop(PowRows& rows, int32_t threadLimit) {
    WorkersRun(powPiece, &rows, static_cast<int32_t>(rows.sums.size()), threadLimit);
    double sum = 0.0;
    for (const double each : rows.sums) {
        sum += each;
    }
    return sum;
}

struct Case {
    float el;
    float df;
    uint8_t colour;
    uint8_t centred;
};

struct Result {
    double powMs;
    double powAllMs;
    double oneThreadMs;
    double allThreadsMs;
};

// The four timed in turn, round after round, so that a busy moment of the machine falls on all.
Result timeCase(const Case& c, int32_t rounds, int32_t width, int32_t height) {
    Parameters parameters{};
    ParametersSetDefaults();
    parameters = gParameters;
    parameters.pictureWidth = width;
    parameters.pictureHeight = height;
    parameters.el = c.el;
    parameters.df = c.df;
    parameters.colourMode = c.colour;
    parameters.originCentred = c.centred;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
    const PictureTarget target{pixels.data(), static_cast<ptrdiff_t>(width) * 3, 3};
    PowRows rows = powRowsFor(parameters);
    std::vector<double> pows, powAlls, ones, alls;
    volatile double keep = 0.0;
    for (int32_t round = 0; round < rounds; ++round) {
        double start = nowMs();
        keep = keep + powLoop(rows, 1);
        pows.push_back(nowMs() - start);
        start = nowMs();
        keep = keep + powLoop(rows, 0);
        powAlls.push_back(nowMs() - start);
        start = nowMs();
        PictureDraw(parameters, target, {.threads = 1});
        ones.push_back(nowMs() - start);
        start = nowMs();
        PictureDraw(parameters, target);
        alls.push_back(nowMs() - start);
    }
    return {median(pows), median(powAlls), median(ones), median(alls)};
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const int32_t width = argc > 3 ? std::clamp(std::atoi(argv[2]), 1, 4096) : 512;
    const int32_t height = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 4096) : 512;
    std::printf("%d x %d, median of %d rounds, %d threads; ratios to the pow loop\n", width, height, rounds,
                WorkersThreadCount());
    std::printf("%-8s %-9s %-7s %-8s %9s %9s %9s %9s %8s %8s %8s\n", "el", "df", "colour", "origin", "pow ms",
                "pow all", "1 thr ms", "all ms", "pow all", "1 thr", "all");
    std::vector<Case> cases;
    if (argc > 5) {
        for (const uint8_t colour : {kFlagOn, kFlagOff}) {
            cases.push_back({std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr), colour, kFlagOff});
        }
    } else {
        cases = {{kDefaultEl, kDefaultDf, kFlagOn, kFlagOn}, {kDefaultEl, kDefaultDf, kFlagOn, kFlagOff}};
        for (const float el : {2.0f, 2.5f, 2.99f}) {
            for (const float df : {1.5e-6f, 1.5e-5f, 1.5e-4f, 9e-4f}) {
                for (const uint8_t colour : {kFlagOn, kFlagOff}) {
                    cases.push_back({el, df, colour, kFlagOff});
                }
            }
        }
    }
    double worstOne = 0.0;
    double worstAll = 0.0;
    double worstPowAll = 0.0;
    for (const Case& c : cases) {
        const Result result = timeCase(c, rounds, width, height);
        const double one = result.oneThreadMs / result.powMs;
        const double all = result.allThreadsMs / result.powMs;
        const double powAll = result.powAllMs / result.powMs;
        std::printf("%-8g %-9g %-7s %-8s %9.2f %9.2f %9.2f %9.2f %8.2f %8.2f %8.2f\n", c.el, c.df,
                    c.colour != 0 ? "colour" : "b&w", c.centred != 0 ? "centred" : "top-left", result.powMs,
                    result.powAllMs, result.oneThreadMs, result.allThreadsMs, powAll, one, all);
        if (c.el >= 2.0f && c.df < 0.001f && c.centred == 0) {
            worstOne = std::max(worstOne, one);
            worstAll = std::max(worstAll, all);
            worstPowAll = std::max(worstPowAll, powAll);
        }
    }
    std::printf(
        "pow-bound pictures (el 2 or more, df below 0.001, top-left): largest ratio %.2f on one thread, "
        "%.2f on all; the pow loop itself on all: %.2f\n",
        worstOne, worstAll, worstPowAll);
    return 0;
}
