// A system that starts no more threads: the worker pool leaves the work to its caller, and the
// picture still comes out pixel for pixel. Every thread start in this program is refused, so
// that the pool meets the refusal on its first use.
#include <errno.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/pattern.h"
#include "app/picture/picture.h"
#include "app/picture/worker_pool.h"
#include "runtime/core/platform.h"

namespace {

std::atomic<int32_t> gRefusedStarts{0};

}  // namespace

// Found before the C library's by every caller in the process.
extern "C" int pthread_create(pthread_t* __restrict, const pthread_attr_t* __restrict, void* (*)(void*),
                              void* __restrict) noexcept {
    ++gRefusedStarts;
    return EAGAIN;
}

namespace {

struct Claims {
    uint32_t caller;
    std::vector<uint32_t> threads;  // the thread each piece ran on; 0: never
};

void notePiece(void* context, int32_t index) {
    auto* claims = static_cast<Claims*>(context);
    EXPECT_EQ(claims->threads[static_cast<size_t>(index)], 0u) << "piece " << index << " ran twice";
    claims->threads[static_cast<size_t>(index)] = PlatformThreadId();
}

TEST(WorkerPoolWithoutThreads, TheCallerDrawsTheWholePictureAlone) {
    ParametersSetDefaults();
    Parameters parameters = gParameters;
    parameters.colourMode = kFlagOn;
    const int32_t size = parameters.pictureSize;
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 3), 0xA5);
    PictureDraw(parameters, {pixels.data(), size * 3, 3});

    EXPECT_EQ(WorkersThreadCount(), 1);
    EXPECT_EQ(gRefusedStarts.load() > 0, PlatformCoreCount() > 1) << "helpers asked for, one per extra core";
    int32_t differing = 0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            uint32_t colour = 0;
            const bool coloured = PatternPixel(parameters, x, y, &colour);
            const uint8_t* pixel = &pixels[static_cast<size_t>((y * size + x) * 3)];
            const uint32_t drawn = pixel[2] | pixel[1] << 8 | pixel[0] << 16;
            differing += coloured ? drawn != colour : drawn != 0xA5A5A5;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the pattern's of " << size * size;

    Claims claims{PlatformThreadId(), std::vector<uint32_t>(64, 0)};
    WorkersRun(notePiece, &claims, 64);
    for (size_t index = 0; index < claims.threads.size(); ++index) {
        EXPECT_EQ(claims.threads[index], claims.caller) << "piece " << index;
    }
}

}  // namespace

// As in the program, nothing catches what escapes the pool: an exception ends the process.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(catch_exceptions, false);
    return RUN_ALL_TESTS();
}
