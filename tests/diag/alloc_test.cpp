#include "diag/alloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "diag/log.h"
#include "diag/markers.h"
#include "diagb_support.h"

namespace {

using namespace mf::diag;

// Other threads of the test binary may allocate at the same moment; a little slack absorbs them.
constexpr uint64_t slack = 64 * 1024;

TEST(CountingNew, PlainArrayAndNothrowNewAreCountedAndGiveBack) {
    constexpr std::size_t size = 3 * 1024 * 1024;
    const uint64_t before = live_bytes();
    char* plain = new char[size];
    plain[0] = plain[size - 1] = 1;
    const uint64_t during = live_bytes();
    EXPECT_GE(during, before + size);
    EXPECT_LT(during, before + size + slack);
    EXPECT_GE(peak_bytes(), during);
    delete[] plain;
    EXPECT_LT(live_bytes(), before + slack);

    auto* nothrow = new (std::nothrow) char[size];
    ASSERT_NE(nothrow, nullptr);
    EXPECT_GE(live_bytes(), before + size);
    // Unsized delete finds the size on its own.
    ::operator delete[](nothrow);
    EXPECT_LT(live_bytes(), before + slack);
}

TEST(CountingNew, AlignedNewIsAlignedCountedAndFreed) {
    struct alignas(256) Page {
        char bytes[4096];
    };
    const uint64_t before = live_bytes();
    auto page = std::make_unique<Page>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page.get()) % 256, 0u);
    EXPECT_GE(live_bytes(), before + sizeof(Page));
    page.reset();

    void* big = ::operator new (1 << 20, std::align_val_t{4096});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 4096, 0u);
    EXPECT_GE(live_bytes(), before + (1 << 20));
    ::operator delete (big, std::align_val_t{4096});
    EXPECT_LT(live_bytes(), before + slack);
}

TEST(CountingNew, PeakKeepsTheHighestTotal) {
    const uint64_t before = live_bytes();
    { std::string big(8 * 1024 * 1024, 'x'); }
    EXPECT_GE(peak_bytes(), before + 8 * 1024 * 1024);
    EXPECT_LT(live_bytes(), before + slack);
}

TEST(CountingAlloc, AlignedBlocksSitAboveTheirHeapBlock) {
    const uint64_t before = live_bytes();
    void* block = counting_alloc(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    EXPECT_GE(peak_bytes(), before + 100);
    counting_dealloc(block, 100, 64);

    for (int i = 0; i < 16; ++i) {
        void* b = counting_alloc(10, 32);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
        void* heap = nullptr;
        std::memcpy(&heap, static_cast<char*>(b) - sizeof(void*), sizeof heap);
        EXPECT_LT(reinterpret_cast<uintptr_t>(heap), reinterpret_cast<uintptr_t>(b));
        EXPECT_LE(reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(heap), 32u);
        counting_dealloc(b, 10, 32);
    }
    auto* zeroed = static_cast<unsigned char*>(counting_alloc_zeroed(4000, 128));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[0] | zeroed[1999] | zeroed[3999], 0);
    counting_dealloc(zeroed, 4000, 128);
    EXPECT_LT(live_bytes(), before + slack);
}

TEST(CountingAlloc, ReallocMovesTheCountersByTheDifference) {
    for (std::size_t alignment : {std::size_t{8}, std::size_t{64}}) {
        auto* block = static_cast<char*>(counting_alloc(10, alignment));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, "0123456789", 10);
        const uint64_t at_ten = live_bytes();
        block = static_cast<char*>(counting_realloc(block, 10, alignment, 20));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        EXPECT_EQ(std::string(block, 10), "0123456789");
        EXPECT_GE(live_bytes() + slack, at_ten + 10);
        EXPECT_LE(live_bytes(), at_ten + 10 + slack);
        const uint64_t peak = peak_bytes();
        block = static_cast<char*>(counting_realloc(block, 20, alignment, 10));
        ASSERT_NE(block, nullptr);
        EXPECT_GE(peak_bytes(), peak);
        counting_dealloc(block, 10, alignment);
    }
}

TEST(Gauges, MibGaugesAreReportedInMibAndUnsetOnesAreLeftOut) {
    set_gauge(Gauge::MeshMib, 3'145'728);
    set_gauge(Gauge::Chunks, 3'145'728);
    const auto gauges = collect_gauges(0, gauge_count);
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_EQ(gauges[0].first, "chunks");
    EXPECT_EQ(gauges[0].second, 3'145'728u);
    EXPECT_EQ(gauges[1].first, "mesh_mib");
    EXPECT_EQ(gauges[1].second, 3u);
    EXPECT_TRUE(collect_gauges(4, 13).empty());
    clear_gauge(Gauge::MeshMib);
    clear_gauge(Gauge::Chunks);
    EXPECT_TRUE(collect_gauges().empty());
}

class OutOfMemoryTest : public diagb::ServiceDirTest {};

TEST_F(OutOfMemoryTest, ConcurrentFailuresGiveOneReport) {
    open_test_log(root_ / "run.log");
    start_run_marker();
    test_hooks::reset_oom_report();
    test_hooks::fail_next_allocations(2);
    void* results[2] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
    std::thread a([&] { results[0] = counting_alloc(1 << 20, 8); });
    std::thread b([&] { results[1] = counting_alloc(1 << 20, 64); });
    a.join();
    b.join();
    EXPECT_EQ(results[0], nullptr);
    EXPECT_EQ(results[1], nullptr);

    const std::string log = diagb::read_text(root_ / "run.log");
    const size_t first =
        log.find("[CRASH] OUT OF MEMORY: an allocation of 1048576 bytes (1 MiB) failed; live heap ");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("OUT OF MEMORY", first + 30), std::string::npos);
    EXPECT_NE(log.find(" MiB), working set ", first), std::string::npos);
    EXPECT_NE(log.find(" MiB, system free ", first), std::string::npos);

    const std::string fatal = diagb::read_text(own_fatal_file_path());
    EXPECT_TRUE(fatal.starts_with("OUT OF MEMORY: an allocation of 1048576 bytes")) << fatal;
    EXPECT_EQ(std::count(fatal.begin(), fatal.end(), '\n'), 1);
    remove_own_run_files();
    test_hooks::reset_oom_report();
}

}  // namespace
