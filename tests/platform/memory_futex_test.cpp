#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/futex.h"
#include "platform/memory.h"

namespace mf::platform {
namespace {

using namespace std::chrono_literals;

TEST(Memory, ProcessFiguresAreConsistent) {
    auto before = process_memory();
    ASSERT_TRUE(before);
    EXPECT_GT(before->working_set_bytes, 0u);
    EXPECT_GE(before->peak_working_set_bytes, before->working_set_bytes);
    EXPECT_GT(before->private_bytes, 0u);
    EXPECT_GE(before->virtual_bytes, before->private_bytes);
    EXPECT_EQ(before->working_set_bytes % 1024, 0u);

    // Touching 64 MiB shows in the working set and the private bytes.
    std::vector<char> block(64u << 20, 1);
    auto after = process_memory();
    ASSERT_TRUE(after);
    EXPECT_GE(after->working_set_bytes, before->working_set_bytes + (48u << 20));
    EXPECT_GE(after->private_bytes, before->private_bytes + (48u << 20));
    EXPECT_EQ(block[12345], 1);
}

TEST(Memory, AStaleInterruptionIsNoReasonToReadAgain) {
    errno = EINTR;
    EXPECT_TRUE(process_memory());
    errno = EINTR;
    EXPECT_TRUE(system_memory());
}

TEST(Memory, SystemFiguresAreConsistent) {
    auto m = system_memory();
    ASSERT_TRUE(m);
    EXPECT_GT(m->total_bytes, 0u);
    EXPECT_GT(m->available_bytes, 0u);
    EXPECT_LE(m->available_bytes, m->total_bytes);
    EXPECT_LE(m->swap_free_bytes, m->swap_total_bytes);
    EXPECT_GT(m->commit_limit_bytes, 0u);
    EXPECT_GT(m->committed_bytes, 0u);
}

// Figures that stay put while the test runs: each is the kernel's kB figure in bytes.
TEST(Memory, SystemFiguresAreTheKernelsInBytes) {
    std::map<std::string, uint64_t> kib;
    std::ifstream in("/proc/meminfo");
    for (std::string key; in >> key;) {
        uint64_t value = 0;
        in >> value;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        kib[key] = value;
    }
    ASSERT_TRUE(kib.contains("MemTotal:"));
    auto m = system_memory();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->total_bytes, kib["MemTotal:"] * 1024);
    EXPECT_EQ(m->swap_total_bytes, kib["SwapTotal:"] * 1024);
    EXPECT_EQ(m->commit_limit_bytes, kib["CommitLimit:"] * 1024);
}

TEST(Futex, ReturnsAtOnceWhenTheWordDiffers) {
    std::atomic<uint32_t> word{5};
    EXPECT_TRUE(futex_wait(word, 4, 10s));
    EXPECT_TRUE(futex_wait(word, 4));
}

TEST(Futex, TimesOutWhenNobodyWakes) {
    std::atomic<uint32_t> word{0};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(futex_wait(word, 0, 20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_FALSE(futex_wait(word, 0, 0ns));
    EXPECT_FALSE(futex_wait(word, 0, -5ms));
}

TEST(Futex, WakeOneAndWakeAll) {
    std::atomic<uint32_t> word{0};
    std::atomic<int> done{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            while (word.load() == 0)
                futex_wait(word, 0);
            ++done;
        });
    }
    word.store(1);
    futex_wake_all(word);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(done.load(), 4);

    std::atomic<uint32_t> flag{0};
    std::thread one([&] {
        while (flag.load() == 0)
            futex_wait(flag, 0, 60s);
    });
    flag.store(1);
    futex_wake_one(flag);
    one.join();
}

}  // namespace
}  // namespace mf::platform
