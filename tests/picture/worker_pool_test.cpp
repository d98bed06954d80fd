// Worker pool: callers on several threads at once, and work that runs the pool itself, each get
// every piece of their own run done exactly once before their call returns.
#include "app/picture/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kPieces = 48;
constexpr int32_t kInnerPieces = 8;

struct Run {
    std::atomic<int32_t> claims[kPieces];  // times each piece was done
    std::atomic<int32_t> innerClaims[kInnerPieces];
    bool nested;  // piece 0 runs the pool again
};

void countInner(void* context, int32_t index) { ++static_cast<Run*>(context)->innerClaims[index]; }

void countPiece(void* context, int32_t index) {
    auto* run = static_cast<Run*>(context);
    if (index == 0 && run->nested) {
        WorkersRun(countInner, run, kInnerPieces);
    }
    ++run->claims[index];
}

// Runs the pool again and again; returns how many runs came back with a piece done other than once.
int32_t wrongRuns(int32_t runs, bool nested) {
    int32_t wrong = 0;
    for (int32_t i = 0; i < runs; ++i) {
        Run run{};
        run.nested = nested && i % 16 == 0;
        WorkersRun(countPiece, &run, kPieces);
        bool whole = true;
        for (const auto& claims : run.claims) {
            whole = whole && claims.load() == 1;
        }
        for (const auto& claims : run.innerClaims) {
            whole = whole && claims.load() == (run.nested ? 1 : 0);
        }
        wrong += whole ? 0 : 1;
    }
    return wrong;
}

TEST(WorkerPool, CallersAtOnceEachGetEveryPieceOnce) {
    constexpr int32_t kRuns = 4000;
    std::atomic<int32_t> otherWrong{0};
    std::thread other([&otherWrong] { otherWrong = wrongRuns(kRuns, false); });
    const int32_t wrong = wrongRuns(kRuns, true);
    other.join();
    EXPECT_EQ(wrong, 0) << "of " << kRuns << " runs on the first thread";
    EXPECT_EQ(otherWrong.load(), 0) << "of " << kRuns << " runs on the second thread";
}

}  // namespace
