#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/panic.h"

namespace mf::base {
namespace {

TEST(ParallelFor, RunsEveryIndexOnceOnSeveralThreads) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<int> out(count, -1);
        parallel_for("test-loop", count, [&](size_t i) {
            ++runs[i];
            out[i] = int(i) * 3;
        });
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
            EXPECT_EQ(out[i], int(i) * 3) << count << " " << i;
        }
    }
}

// The caller sees the failure a plain loop would have met first, with its own type and text,
// even when a later index fails sooner.
TEST(ParallelFor, RaisesTheFailureOfTheLowestIndex) {
    for (int round = 0; round < 20; ++round) {
        try {
            parallel_for("test-fail", 64, [&](size_t i) {
                if (i == 40) panic("index 40");
                if (i == 9) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    panic("index 9");
                }
            });
            FAIL() << "no failure raised";
        } catch (const Panic& p) {
            EXPECT_EQ(p.message(), "index 9");
        }
    }
    EXPECT_THROW(parallel_for("test-throw", 3, [](size_t i) { if (i == 2) throw std::runtime_error("x"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace mf::base
