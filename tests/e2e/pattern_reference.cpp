// Reference pictures for the end-to-end tests: writes the picture whirlway.exe should show for
// given parameters as a binary PPM, replays key commands on the defaults to tell the tests which
// parameters the program holds afterwards, and finds how many turns of a held arrow key produced
// a screenshot. Run under Wine it shares the program's maths and C runtime.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/parameters.h"
#include "app/pattern.h"

namespace {

constexpr uint16_t kPictureSize = 512;
// Side of the square picture the window shows. `defaults` sets the size, width and height to it,
// and `match` only accepts screenshots of this size.
constexpr float kElStep = 0.00023f;  // the main loop's steps per turn with an arrow held
// The df counterpart of kElStep, ten times larger, so one Up or Down turn moves df by 0.0023 times
// the modifier factor.
constexpr float kDfStep = 0.0023f;
// What df becomes when a step lands on exactly 0.0f, so df is never left at zero.
constexpr float kSmallestDf = 1e-19f;
// Upper bound for the WIDTH and HEIGHT arguments in `parseSize`.
constexpr long kLargestPicture = 4096;

int usage() {
    std::fputs(
        "usage: pattern_reference picture OUT.ppm EL DF COLOUR ORIGIN [WIDTH HEIGHT]\n"
        "           EL, DF: 0x followed by a float's bit pattern, or a decimal number\n"
        "           COLOUR: 1 colour, 0 black and white; ORIGIN: 1 centre, 0 top-left corner\n"
        "           WIDTH, HEIGHT: the picture in pixels, 1 to 4096 (512 by 512 when left out)\n"
        "           OUT.ppm '-' writes to standard output\n"
        "       pattern_reference params TURN...\n"
        "           replays turns on the defaults and prints 'EL DF COLOUR ORIGIN' as above;\n"
        "           a TURN is C, O or R (released), or [Alt+|Shift+|Ctrl+Shift+]Left|Right|Up|Down\n"
        "           (held for one turn)\n"
        "       pattern_reference match SHOT.ppm MAXTURNS TURN...\n"
        "           replays the turns, repeating the last one 1..MAXTURNS times, and prints the\n"
        "           first repeat count whose picture equals SHOT.ppm exactly\n",
        stderr);
    // Exit status 2 marks bad arguments, apart from 1 for a failed write or no matching turn
    // count.
    return 2;
}

// The state that `params` and `match` replay turns from. `picture` starts from it too, then
// overwrites el, df, the two flags and optionally the width and height. The steps and speed factor
// are never changed afterwards.
Parameters defaults() {
    Parameters parameters{};
    parameters.pictureSize = kPictureSize;
    parameters.pictureWidth = kPictureSize;
    parameters.pictureHeight = kPictureSize;
    parameters.el = kDefaultEl;
    parameters.df = kDefaultDf;
    parameters.elStep = kElStep;
    parameters.dfStep = kDfStep;
    parameters.speedFactor = 1.0f;
    parameters.colourMode = kFlagOn;
    parameters.originCentred = kFlagOn;
    return parameters;
}

// The hex form sets a float's exact bits, so values printed by `params` or `match` can be fed back
// without rounding: "0x3F800000" gives 1.0f. Returns false if any character is left unparsed.
bool parseReal(const char* text, float* value) {
    char* end = nullptr;
    // strtoul sets errno only on failure, so a stale value from an earlier call must not count as
    // an overflow.
    errno = 0;
    if (std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0) {
        const unsigned long bits = std::strtoul(text + 2, &end, 16);
        // An empty hex part ("0x"), trailing characters, or a pattern wider than 32 bits are
        // rejected. errno catches overflow where unsigned long is 32 bits, and the bound catches
        // it where it is wider.
        if (end == text + 2 || *end != '\0' || errno != 0 || bits > 0xFFFFFFFFul) {
            return false;
        }
        const auto pattern = static_cast<uint32_t>(bits);
        // memcpy moves the 32 bits into the float without reading one type through the other.
        std::memcpy(value, &pattern, sizeof pattern);
        return true;
    }
    *value = std::strtof(text, &end);
    // The whole text must be a number: "1.5x" and "" are both rejected.
    return end != text && *end == '\0';
}

// Accepts only a whole decimal string from 1 to kLargestPicture: "0", "4097" and "12px" all fail.
bool parseSize(const char* text, int32_t* size) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > kLargestPicture) {
        return false;
    }
    *size = static_cast<int32_t>(value);
    return true;
}

// Only the exact strings "0" and "1" are accepted, so "01" or "true" fall through to usage.
bool parseFlag(const char* text, uint8_t* flag) {
    if (std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0) {
        *flag = text[0] == '1' ? kFlagOn : kFlagOff;
        return true;
    }
    return false;
}

// Gives a float's bit pattern for printing with %08X, the same form `parseReal` reads.
uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What the window should show at (x, y), as red, green, blue; pixels the pattern leaves alone
// keep the black of a new image.
void expectedPixel(const Parameters& parameters, int x, int y, unsigned char* rgb) {
    // colour is forced back to 0 whenever PatternPixel reports no pixel, whatever it may have
    // written.
    uint32_t colour = 0;
    if (!PatternPixel(parameters, x, y, &colour)) {
        colour = 0;
    }
    // The packed colour holds red in the low byte. For example, 0x00FF8000 yields red 0x00, green
    // 0x80 and blue 0xFF.
    rgb[0] = static_cast<unsigned char>(colour & 0xFF);
    rgb[1] = static_cast<unsigned char>((colour >> 8) & 0xFF);
    rgb[2] = static_cast<unsigned char>((colour >> 16) & 0xFF);
}

// PPM rows run top to bottom, red first.
int writePicture(const Parameters& parameters, const char* path) {
    const int width = parameters.pictureWidth;
    const int height = parameters.pictureHeight;
    // The size is computed in size_t. At the largest picture, 4096 × 4096 × 3 gives 50,331,648
    // bytes.
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 0);
    // Each pixel's offset comes from y * width + x, so filling column by column still lays out
    // rows top to bottom.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            expectedPixel(parameters, x, y, &rgb[(static_cast<size_t>(y) * width + x) * 3]);
        }
    }
    FILE* out = stdout;
    if (std::strcmp(path, "-") == 0) {
        // Binary mode stops the C runtime from turning 0x0A pixel bytes into CR LF on standard
        // output.
        _setmode(_fileno(stdout), _O_BINARY);
    } else {
        out = std::fopen(path, "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "pattern_reference: cannot write %s\n", path);
            return 1;
        }
    }
    // For the default size the header reads "P6\n512 512\n255\n", followed by exactly width ×
    // height × 3 bytes.
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    // Standard output is only flushed, never closed; a file is closed so that a failed final write
    // shows up.
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "pattern_reference: writing %s failed\n", path);
        return 1;
    }
    return 0;
}

// The main loop's arithmetic: in double, stored back as a float; df is never left at 0.
float stepped(float value, float step, float factor, double direction) {
    // Computed in double and rounded to float once. For example, Shift+Right on el subtracts
    // 0.00023 × 5 = 0.00115 before the rounding.
    return static_cast<float>(static_cast<double>(value) +
                              direction * static_cast<double>(step) * static_cast<double>(factor));
}

// Applies one named turn. It returns false for an unknown name, leaving the parameters unchanged,
// because the modifier factor is only a local.
bool applyTurn(Parameters& parameters, const char* turn) {
    if (std::strcmp(turn, "C") == 0) {
        // Bitwise NOT of the flag byte; `params` reports any nonzero value as 1.
        parameters.colourMode = static_cast<uint8_t>(~parameters.colourMode);
        return true;
    }
    if (std::strcmp(turn, "O") == 0) {
        parameters.originCentred = static_cast<uint8_t>(~parameters.originCentred);
        return true;
    }
    // Restores el, df and both flags, but not the steps or the picture size.
    if (std::strcmp(turn, "R") == 0) {
        parameters.el = kDefaultEl;
        parameters.df = kDefaultDf;
        parameters.colourMode = kFlagOn;
        parameters.originCentred = kFlagOn;
        return true;
    }
    // Alt scales a step by 0.01, Shift by 5 and Ctrl+Shift by 100; with no prefix the step is used
    // as is.
    float factor = 1.0f;
    if (std::strncmp(turn, "Alt+", 4) == 0) {
        factor = 0.01f;
        turn += 4;
    } else if (std::strncmp(turn, "Ctrl+Shift+", 11) == 0) {
        factor = 100.0f;
        turn += 11;
    } else if (std::strncmp(turn, "Shift+", 6) == 0) {
        factor = 5.0f;
        turn += 6;
    }
    // Left raises el and Right lowers it; Up raises df and Down lowers it.
    if (std::strcmp(turn, "Left") == 0) {
        parameters.el = stepped(parameters.el, parameters.elStep, factor, +1.0);
    } else if (std::strcmp(turn, "Right") == 0) {
        parameters.el = stepped(parameters.el, parameters.elStep, factor, -1.0);
    } else if (std::strcmp(turn, "Up") == 0 || std::strcmp(turn, "Down") == 0) {
        const double direction = turn[0] == 'U' ? +1.0 : -1.0;
        parameters.df = stepped(parameters.df, parameters.dfStep, factor, direction);
        // Only an exact 0.0f is replaced; tiny nonzero results such as 1e-30f stay as they are.
        if (parameters.df == 0.0f) {
            parameters.df = kSmallestDf;
        }
    } else {
        return false;
    }
    return true;
}

// Reads a binary PPM of the picture's size with 8-bit channels (as ImageMagick writes them).
bool readPicture(const char* path, int size, std::vector<unsigned char>* rgb) {
    // Returns false on any mismatch. The vector is refilled with zeros even when reading fails.
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return false;
    }
    int width = 0;
    int height = 0;
    int maximum = 0;
    // The spaces in the format skip any run of whitespace, including newlines. fgetc then consumes
    // the single separator byte before the pixel data. PPM header comments are not handled.
    const bool header = std::fscanf(in, "P6 %d %d %d", &width, &height, &maximum) == 3 && std::fgetc(in) != EOF;
    rgb->assign(static_cast<size_t>(size) * size * 3, 0);
    const bool read = header && width == size && height == size && maximum == 255 &&
                      std::fread(rgb->data(), 1, rgb->size(), in) == rgb->size();
    std::fclose(in);
    return read;
}

// Differing pixels between the parameters' picture and a screenshot; stops counting past limit.
long differences(const Parameters& parameters, const std::vector<unsigned char>& shot, long limit) {
    // Only pictureSize is used here, so the shot is taken as square.
    const int size = parameters.pictureSize;
    long count = 0;
    // The limit is checked only between columns, so the count can pass the limit by up to one
    // column before the loop stops. With a limit of 0, it stops after the first column that holds
    // any difference.
    for (int x = 0; x < size && count <= limit; ++x) {
        for (int y = 0; y < size; ++y) {
            unsigned char rgb[3];
            expectedPixel(parameters, x, y, rgb);
            if (std::memcmp(rgb, &shot[(static_cast<size_t>(y) * size + x) * 3], 3) != 0) {
                ++count;
            }
        }
    }
    return count;
}

int matchTurns(int argc, char** argv) {
    char* end = nullptr;
    // argc is checked before strtol, so end is only read once it has been set.
    const long maximumTurns = argc >= 5 ? std::strtol(argv[3], &end, 10) : 0;
    if (argc < 5 || *end != '\0' || maximumTurns < 1) {
        return usage();
    }
    std::vector<unsigned char> shot;
    if (!readPicture(argv[2], kPictureSize, &shot)) {
        std::fprintf(stderr, "pattern_reference: %s is not a %dx%d PPM\n", argv[2], kPictureSize, kPictureSize);
        return 2;
    }
    Parameters parameters = defaults();
    // Every turn but the last is applied once; at least one turn is required.
    for (int i = 4; i < argc - 1; ++i) {
        if (!applyTurn(parameters, argv[i])) {
            std::fprintf(stderr, "pattern_reference: unknown turn '%s'\n", argv[i]);
            return usage();
        }
    }
    const char* repeated = argv[argc - 1];
    // The last turn is applied once here, so the search begins at one repeat.
    if (!applyTurn(parameters, repeated)) {
        std::fprintf(stderr, "pattern_reference: unknown turn '%s'\n", repeated);
        return usage();
    }
    // Mismatching candidates usually fail within the first columns, so the search stops each
    // at its first differing column; the counts are taken in full only to report a failure.
    const Parameters first = parameters;
    // The comma expression applies the repeat after each comparison. With MAXTURNS 3, the pictures
    // after 1, 2 and 3 repeats are compared.
    for (long turns = 1; turns <= maximumTurns; ++turns, applyTurn(parameters, repeated)) {
        if (differences(parameters, shot, 0) == 0) {
            // Prints the repeat count, then el and df as bit patterns in `parseReal`'s hex form.
            std::printf("%ld 0x%08X 0x%08X\n", turns, static_cast<unsigned>(bitsOf(parameters.el)),
                        static_cast<unsigned>(bitsOf(parameters.df)));
            return 0;
        }
    }
    parameters = first;
    long bestTurns = 0;
    long bestCount = -1;
    for (long turns = 1; turns <= maximumTurns; ++turns, applyTurn(parameters, repeated)) {
        // Passing the best count so far as the limit cuts short any worse candidate. A cut-short
        // count always exceeds bestCount, so it is never chosen, and the strict < keeps the
        // earliest of tied counts.
        const long count = differences(parameters, shot, bestCount < 0 ? 1L << 30 : bestCount);
        if (bestCount < 0 || count < bestCount) {
            bestCount = count;
            bestTurns = turns;
        }
    }
    // Exit status 1 means no repeat count gave an exact match.
    std::printf("none: closest is %ld turns with %ld differing pixels\n", bestTurns, bestCount);
    return 1;
}

}  // namespace

// Selects a mode from argv[1]. For example, "picture out.ppm 0x3F800000 1.5 1 0" has argc 7, and
// adding "640 480" makes it 9.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "picture") == 0) {
        Parameters parameters = defaults();
        if ((argc != 7 && argc != 9) || !parseReal(argv[3], &parameters.el) || !parseReal(argv[4], &parameters.df) ||
            !parseFlag(argv[5], &parameters.colourMode) || !parseFlag(argv[6], &parameters.originCentred)) {
            return usage();
        }
        if (argc == 9 &&
            (!parseSize(argv[7], &parameters.pictureWidth) || !parseSize(argv[8], &parameters.pictureHeight))) {
            return usage();
        }
        return writePicture(parameters, argv[2]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "params") == 0) {
        Parameters parameters = defaults();
        for (int i = 2; i < argc; ++i) {
            if (!applyTurn(parameters, argv[i])) {
                std::fprintf(stderr, "pattern_reference: unknown turn '%s'\n", argv[i]);
                return usage();
            }
        }
        // Prints in the same format that `picture` takes as input, so the output can be passed
        // straight back to it.
        std::printf("0x%08X 0x%08X %d %d\n", static_cast<unsigned>(bitsOf(parameters.el)),
                    static_cast<unsigned>(bitsOf(parameters.df)), parameters.colourMode != 0 ? 1 : 0,
                    parameters.originCentred != 0 ? 1 : 0);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "match") == 0) {
        return matchTurns(argc, argv);
    }
    return usage();
}
