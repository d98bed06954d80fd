// The whole picture, evaluated with the work pixels share done once: X² per column and Y² per
// row, the colour of each of the 361 hues, and one evaluation for up to four pixels that mirror
// each other about the centre. Rows go to the worker pool in small pieces; the lanes decide each
// row's pixels from a quick p and sine with proven bounds. A pixel whose bounds straddle a
// decision (a hue boundary, the sign), or whose p lies where the quick p decides nothing (beyond
// its estimates and below 2^63, as in most pixels of small df and el of 2 or more, which go there
// without the attempt), is evaluated with the pattern's pow and decided by the quick sine, unless
// that too lies within its bound of a decision, when the pattern's sine decides. Those pixels'
// pow calls run in a loop of their own, the rest of their work in the lanes, so that the picture
// costs little more than their pow. The quick p is used only when the pattern's pow passed the
// pow probe; otherwise every pixel's p is the pattern's. Relies on the pattern's own steps and
// rules, so every pixel is exactly what PatternPixel gives for it.
#include "app/picture/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/pattern.h"
#include "app/picture/picture_lanes.h"
#include "app/picture/quick_sine.h"
#include "app/picture/worker_pool.h"

namespace {

constexpr int32_t kHueCount = 361;  // hues are whole numbers 0..360
constexpr int32_t kNoMirror = -1;
constexpr int32_t kRowsPerPiece = 4;  // rows claimed at a time by a thread
// Largest log p left to the lanes: their reduction is for p below 2^40, where their bound still
// settles the sign of most sines; beyond 2^32 it settles few hues, so colour stops there. With a C
// runtime sine of an unknown kind, only p up to 2^19 is.
constexpr double kLanesLogLimitSign = 27.72;         // ln 2^40 = 27.7258...
constexpr double kLanesLogLimitHue = 22.18;          // ln 2^32 = 22.1807...
constexpr double kLanesLogLimitUnknownSine = 13.16;  // ln 2^19 = 13.1698...
constexpr double kLanesLogTwo63 = 43.6682;           // below ln 2^63 = 43.66827..., where the lanes decide again

// With the origin centred, offsets are position - N/2 for a picture N wide (or high), and
// positions i and N - i have offsets o and -o exactly (small whole or half numbers in double), for
// odd N too. Division by df rounds the same way for either sign, so X (or Y) only changes sign and
// X², Y × Y and the pixel are the same. Column or row 0 (offset -N/2) and, for even N, the centre
// itself have no distinct partner; the corner origin has none.
int32_t mirrorOf(int32_t position, int32_t size, bool centred) {
    if (!centred || position == 0) {
        return kNoMirror;
    }
    const int32_t mirror = size - position;
    return mirror == position ? kNoMirror : mirror;
}

// The distances whose ln p = el ln d lies beyond the lanes' estimates and below ln 2^63, with an
// allowance of 1e-6 either side: the lanes' own ln p lies within 1e-13 of the true one, and exp's
// rounding moves the ends by far less than the allowance. Empty for el 0, and wherever an end is
// out of reach.
struct OpenBand {
    double from;
    double to;
};

OpenBand openBandOf(double el, double estimateLimit) {
    constexpr double kAllowance = 1e-6;
    if (el == 0.0) {
        return {std::numeric_limits<double>::infinity(), 0.0};
    }
    const double first = std::exp((estimateLimit + kAllowance) / el);
    const double second = std::exp((kLanesLogTwo63 - kAllowance) / el);
    return {std::min(first, second), std::max(first, second)};
}

// What pixels are computed with, gathered once per picture on the caller's thread.
struct Evaluation {
    PlatformPow pow;                 // the pattern's pow
    bool quickPower;                 // the lanes' own p may stand in for it (the probe found it accurate)
    float el;                        // exponent
    bool colour;                     // colour picture rather than black and white
    SinePi sinePi;                   // the π the C runtime's sine reduces by
    double quickLimit;               // p below this may be decided by the quick sine
    LaneSettings lanes;              // what the lanes need
    uint32_t hueColours[kHueCount];  // PatternHueColour of every hue
    // What each hue stores, as the bytes lie in memory (blue, green, red, then 0).
    uint32_t storedBytes[kHueCount];
};

Evaluation evaluationFor(const Parameters& parameters, const PictureOptions& options) {
    Evaluation evaluation{};
    evaluation.pow = PatternPowFunction();
    evaluation.quickPower = PatternPowAccurate();
    evaluation.el = parameters.el;
    evaluation.colour = parameters.colourMode != 0;
    evaluation.sinePi = LibrarySinePi();
    const bool knownSine = evaluation.sinePi != SinePi::kUnknown;
    evaluation.quickLimit = knownSine ? kQuickSineLimit : kQuickSineTrusted;
    const double knownLimit = evaluation.colour ? kLanesLogLimitHue : kLanesLogLimitSign;
    const double estimateLimit = knownSine ? knownLimit : kLanesLogLimitUnknownSine;
    const OpenBand band = openBandOf(static_cast<double>(parameters.el), estimateLimit);
    evaluation.lanes = {static_cast<double>(parameters.el),        evaluation.colour, estimateLimit,
                        options.wideLanes && LanesWideAvailable(), band.from,         band.to};
    const auto asStored = [](uint32_t colour) {
        return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
    };
    for (int32_t hue = 0; evaluation.colour && hue < kHueCount; ++hue) {
        const uint32_t colour = PatternHueColour(hue);
        evaluation.hueColours[hue] = colour;
        evaluation.storedBytes[hue] = asStored(colour);
    }
    return evaluation;
}

// The decision by the pattern's own sine and rules.
int64_t patternDecision(const Evaluation& evaluation, double power) {
    const float sine = PatternSineOfPower(power);
    if (!evaluation.colour) {
        return PatternIsWhite(sine) ? kLaneWhite : kLaneNothing;
    }
    return PatternHue(sine);  // 0..360: NaN and sines beyond ±1 give 0
}

int32_t wholeLaneGroups(int32_t count) { return (count + kLaneGroup - 1) / kLaneGroup * kLaneGroup; }

// The X² of the columns a row is evaluated at, padded to whole lane groups, with their extremes.
struct ColumnSquares {
    ColumnSquares(const float* given, int32_t givenCount) : squares(given, given + givenCount), count(givenCount) {
        const auto [leastAt, greatestAt] = std::minmax_element(squares.begin(), squares.end());
        least = givenCount > 0 ? *leastAt : 0.0f;
        greatest = givenCount > 0 ? *greatestAt : 0.0f;
        squares.resize(static_cast<size_t>(wholeLaneGroups(count)));
    }
    std::vector<float> squares;
    int32_t count;
    float least;
    float greatest;
};

// A row's decisions (a hue, or white or nothing), with room for the lanes' whole groups, and room
// for the pixels the lanes leave open.
struct RowResults {
    explicit RowResults(int32_t count)
        : decided(new int64_t[static_cast<size_t>(wholeLaneGroups(count))]),
          open(new int32_t[static_cast<size_t>(count)]),
          distances(new double[static_cast<size_t>(wholeLaneGroups(count))]),
          powers(new double[static_cast<size_t>(wholeLaneGroups(count))]),
          remainders(new double[static_cast<size_t>(wholeLaneGroups(count))]),
          openDecided(new int64_t[static_cast<size_t>(wholeLaneGroups(count))]) {}
    std::unique_ptr<int64_t[]> decided;
    std::unique_ptr<int32_t[]> open;         // the open pixels' indices
    std::unique_ptr<double[]> distances;     // every pixel's distance
    std::unique_ptr<double[]> powers;        // their p by the pattern's pow
    std::unique_ptr<double[]> remainders;    // their signed remainders
    std::unique_ptr<int64_t[]> openDecided;  // what the quick sine decides for them
    bool scattered;                          // most pixels had their own pow: decisions as good as random
    uint8_t sink[3];                         // where the white of a pixel of nothing goes
};

// Where a row lies against the open band: its distances run between those of its least and
// greatest X².
struct RowReach {
    bool allOpen;   // every pixel in the band: the lanes would leave every pixel open, and are spared
    bool someOpen;  // some pixels may be in the band
};

RowReach reachOf(const Evaluation& evaluation, const ColumnSquares& columns, double rowSquare) {
    const double nearest = std::sqrt(static_cast<double>(columns.least) + rowSquare);
    const double farthest = std::sqrt(static_cast<double>(columns.greatest) + rowSquare);
    const LaneSettings& lanes = evaluation.lanes;
    const bool allOpen = nearest > lanes.openFrom && farthest < lanes.openTo;
    const bool someOpen = farthest > lanes.openFrom && nearest < lanes.openTo;
    return {allOpen, someOpen};
}

// A row's decisions: the lanes' where they are sure, the rest from the pattern's own p. Those
// pixels are taken one step at a time over all of them (p by the pattern's pow, then the reduction and
// the quick sine's decision in the lanes, the pattern's sine where that too is open), so that
// neighbouring pixels' work overlaps. The lanes' bounds hold only for a pow within
// kPowProbeBound; for any other every pixel is left open, and so decided from the pattern's p.
void evaluateRow(const Evaluation& evaluation, const ColumnSquares& columns, double rowSquare, RowResults& results) {
    const float* columnSquares = columns.squares.data();
    const int32_t count = columns.count;
    int64_t* decided = results.decided.get();
    // Either every pixel is open, or those the lanes leave open are listed.
    const RowReach reach = reachOf(evaluation, columns, rowSquare);
    const bool allOpen = !evaluation.quickPower || reach.allOpen;
    int32_t open = count;
    double* distances = results.distances.get();
    double* powers = results.powers.get();
    if (allOpen) {
        LanesDistances(evaluation.lanes, columnSquares, count, rowSquare, distances);
    } else {
        LanesDecideRow(evaluation.lanes, columnSquares, count, rowSquare, decided,
                       reach.someOpen ? distances : nullptr);
        open = 0;
        for (int32_t i = 0; i < count; ++i) {
            results.open[open] = i;
            open += decided[i] == kLaneUndecided ? 1 : 0;
        }
    }
    // The pattern's p, √(X² + Y²) to the power el, in a loop of nothing else, so that one pixel's
    // pow overlaps the next.
    const PlatformPow pow = evaluation.pow;
    const auto el = static_cast<double>(evaluation.el);
    if (allOpen) {
        for (int32_t k = 0; k < open; ++k) {
            powers[k] = pow(distances[k], el);
        }
    } else if (reach.someOpen) {
        for (int32_t k = 0; k < open; ++k) {
            powers[k] = pow(distances[results.open[k]], el);
        }
    } else {
        // Few pixels, those at a decision's edge: the pattern's own steps for them.
        for (int32_t k = 0; k < open; ++k) {
            powers[k] = PatternPower(columnSquares[results.open[k]], rowSquare, evaluation.el, pow);
        }
    }
    for (int32_t k = open; k < wholeLaneGroups(open); ++k) {
        powers[k] = 0.0;
    }
    LanesSignedRemainders(evaluation.lanes, powers, open, evaluation.sinePi, evaluation.quickLimit,
                          results.remainders.get());
    results.scattered = 2 * open > count;
    // With every pixel open the decisions go straight to the row's.
    int64_t* openDecided = allOpen ? decided : results.openDecided.get();
    const bool anyLeft = LanesDecideReduced(evaluation.lanes, powers, results.remainders.get(), open, openDecided);
    for (int32_t k = 0; k < open && !allOpen; ++k) {
        decided[results.open[k]] = openDecided[k];
    }
    for (int32_t k = 0; k < open && anyLeft; ++k) {
        if (openDecided[k] == kLaneUndecided) {
            decided[allOpen ? k : results.open[k]] = patternDecision(evaluation, powers[k]);
        }
    }
}

// The colour of a decided pixel (a hue, or white), or false for nothing.
bool colourOf(const Evaluation& evaluation, int64_t decided, uint32_t* colour) {
    if (evaluation.colour) {
        *colour = evaluation.hueColours[decided];
        return true;
    }
    *colour = kPatternWhite;
    return decided == kLaneWhite;
}

// A row or column that is evaluated, with the one that mirrors it (or kNoMirror).
struct Line {
    int32_t position;
    int32_t mirror;
};

// Each row or column with a mirror is evaluated from the later of the two.
std::vector<Line> evaluatedLines(int32_t size, bool centred) {
    std::vector<Line> lines;
    for (int32_t position = 0; position < size; ++position) {
        const int32_t mirror = mirrorOf(position, size, centred);
        if (mirror < position) {
            lines.push_back({position, mirror});
        }
    }
    return lines;
}

// Everything the threads share for one picture; they only read it, and each writes only the
// rows it claimed.
struct PictureJob {
    const Evaluation* evaluation;
    PictureTarget target;
    std::vector<Line> columnLines;   // evaluated columns ...
    std::vector<Line> rowLines;      // ... and rows
    ColumnSquares columns;           // X² of each evaluated column
    std::vector<double> rowSquares;  // Y² of each evaluated row
    std::vector<int32_t> sources;    // for each column of the picture, the evaluated one it shows
};

// Black and white: the white pixels of a row, each evaluated column's at the column and at its
// mirror; pixels of nothing stay as they are. Where decisions are as good as random a branch on
// them would mostly be mispredicted, so there a pixel of nothing has its white go to the sink
// instead.
void storeWhites(const PictureJob& job, uint8_t* row, RowResults& results) {
    // White's bytes as constants, so that each store needs no load.
    static_assert(kPatternWhite == 0xFFFFFF);
    static constexpr uint8_t white[3] = {0xFF, 0xFF, 0xFF};
    const int32_t bytesPerPixel = job.target.bytesPerPixel;
    const auto columns = static_cast<int32_t>(job.columnLines.size());
    const auto at = [&](int32_t position) { return row + static_cast<ptrdiff_t>(position) * bytesPerPixel; };
    if (results.scattered) {
        for (int32_t i = 0; i < columns; ++i) {
            const Line& column = job.columnLines[static_cast<size_t>(i)];
            // All ones for white, else none: the addresses are chosen by arithmetic, which the
            // compiler keeps, rather than by a condition it would turn back into a branch.
            const uintptr_t whiteMask = uintptr_t{0} - static_cast<uintptr_t>(results.decided[i] == kLaneWhite);
            const auto sink = reinterpret_cast<uintptr_t>(results.sink);
            const auto chosen = [&](int32_t position) {
                return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at(position)) & whiteMask) |
                                                  (sink & ~whiteMask));
            };
            std::memcpy(chosen(column.position), white, 3);
            if (column.mirror != kNoMirror) {
                std::memcpy(chosen(column.mirror), white, 3);
            }
        }
        return;
    }
    for (int32_t i = 0; i < columns; ++i) {
        const Line& column = job.columnLines[static_cast<size_t>(i)];
        if (results.decided[i] == kLaneWhite) {
            std::memcpy(at(column.position), white, 3);
            if (column.mirror != kNoMirror) {
                std::memcpy(at(column.mirror), white, 3);
            }
        }
    }
}

// One row of the picture, left to right, each pixel showing its evaluated column's decision. No
// store reads what an earlier one wrote.
void storeRowBytes(const PictureJob& job, uint8_t* row, RowResults& results) {
    const Evaluation& evaluation = *job.evaluation;
    const int32_t bytesPerPixel = job.target.bytesPerPixel;
    const auto width = static_cast<int32_t>(job.sources.size());
    const auto decisionAt = [&](int32_t x) { return results.decided[job.sources[static_cast<size_t>(x)]]; };
    if (!evaluation.colour) {
        storeWhites(job, row, results);
        return;
    }
    // In colour every pixel gets three bytes. In a 3-byte row four are stored at a time, each
    // store's fourth byte overwritten by the next pixel's; the last pixel's three bytes alone, as
    // the byte after it is not the row's.
    const int32_t wholeStores = bytesPerPixel == 3 ? width - 1 : 0;
    for (int32_t x = 0; x < wholeStores; ++x) {
        std::memcpy(row + static_cast<ptrdiff_t>(x) * 3, &evaluation.storedBytes[decisionAt(x)], 4);
    }
    for (int32_t x = std::max(wholeStores, 0); x < width; ++x) {
        std::memcpy(row + static_cast<ptrdiff_t>(x) * bytesPerPixel, &evaluation.storedBytes[decisionAt(x)], 3);
    }
}

// The row's pixels, and those of the mirror row. In colour every pixel of a 3-byte row gets a
// colour, so there the mirror row is a plain copy.
void storeRow(const PictureJob& job, const Line& row, RowResults& results) {
    const PictureTarget& target = job.target;
    uint8_t* first = target.firstRow + static_cast<ptrdiff_t>(row.position) * target.rowStep;
    storeRowBytes(job, first, results);
    if (row.mirror == kNoMirror) {
        return;
    }
    uint8_t* second = target.firstRow + static_cast<ptrdiff_t>(row.mirror) * target.rowStep;
    if (job.evaluation->colour && target.bytesPerPixel == 3) {
        std::memcpy(second, first, job.sources.size() * 3);
    } else {
        storeRowBytes(job, second, results);
    }
}

void drawPiece(void* context, int32_t piece) {
    const auto& job = *static_cast<const PictureJob*>(context);
    RowResults results(job.columns.count);
    const size_t end = std::min(job.rowLines.size(), static_cast<size_t>(piece + 1) * kRowsPerPiece);
    for (size_t row = static_cast<size_t>(piece) * kRowsPerPiece; row < end; ++row) {
        evaluateRow(*job.evaluation, job.columns, job.rowSquares[row], results);
        storeRow(job, job.rowLines[row], results);
    }
}

}  // namespace

void PictureDraw(const Parameters& parameters, const PictureTarget& target, const PictureOptions& options) {
    const Evaluation evaluation = evaluationFor(parameters, options);
    const bool centred = parameters.originCentred != 0;
    std::vector<Line> columnLines = evaluatedLines(parameters.pictureWidth, centred);
    std::vector<Line> rowLines = evaluatedLines(parameters.pictureHeight, centred);
    std::vector<float> columnSquares;
    std::vector<int32_t> sources(static_cast<size_t>(parameters.pictureWidth));
    for (const Line& line : columnLines) {
        sources[static_cast<size_t>(line.position)] = static_cast<int32_t>(columnSquares.size());
        if (line.mirror != kNoMirror) {
            sources[static_cast<size_t>(line.mirror)] = static_cast<int32_t>(columnSquares.size());
        }
        columnSquares.push_back(PatternColumnSquare(parameters, line.position));
    }
    std::vector<double> rowSquares;
    for (const Line& line : rowLines) {
        rowSquares.push_back(PatternRowSquare(parameters, line.position));
    }
    const auto rows = static_cast<int32_t>(rowLines.size());
    ColumnSquares columns(columnSquares.data(), static_cast<int32_t>(columnSquares.size()));
    PictureJob job{&evaluation,
                   target,
                   std::move(columnLines),
                   std::move(rowLines),
                   std::move(columns),
                   std::move(rowSquares),
                   std::move(sources)};
    const int32_t pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
    WorkersRun(drawPiece, &job, pieces, options.threads);
}

void PictureRowColours(const Parameters& parameters, const float* columnSquares, int32_t count, double rowSquare,
                       uint32_t* colours, bool* coloured, const PictureOptions& options) {
    const Evaluation evaluation = evaluationFor(parameters, options);
    RowResults results(count);
    evaluateRow(evaluation, ColumnSquares(columnSquares, count), rowSquare, results);
    for (int32_t i = 0; i < count; ++i) {
        coloured[i] = colourOf(evaluation, results.decided[i], &colours[i]);
    }
}
