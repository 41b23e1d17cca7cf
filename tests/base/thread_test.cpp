#include "base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "base/log.h"

namespace mf {
namespace {

std::atomic<int> g_hook_calls{0};
std::string g_hook_thread, g_hook_message, g_hook_file;
unsigned g_hook_line = 0;

void recording_hook(const PanicInfo& info) {
    g_hook_thread = info.thread;
    g_hook_message = info.message;
    g_hook_file = info.file;
    g_hook_line = info.line;
    ++g_hook_calls;
}

struct HookGuard {
    HookGuard() {
        g_hook_calls = 0;
        set_panic_hook(recording_hook);
    }
    ~HookGuard() { set_panic_hook(nullptr); }
};

TEST(SpawnNamed, PanicEndsOnlyTheThreadAndJoinReportsIt) {
    HookGuard guard;
    const std::string name = "morrowfen-remesh-12";
    std::string os_name, label;
    unsigned panic_line = 0;
    auto handle = spawn_named(name, [&] {
        char buf[64] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        os_name = buf;
        label = std::string(base::thread_label());
        panic_line = __LINE__ + 1;
        panic("chunk table out of step");
    });
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->name(), name);
    auto joined = handle->join();
    ASSERT_FALSE(joined);
    EXPECT_NE(joined.error().message().find("chunk table out of step"), std::string::npos);
    EXPECT_NE(joined.error().message().find(name), std::string::npos);

    EXPECT_EQ(os_name, name.substr(0, 15));
    EXPECT_EQ(label, name);
    EXPECT_EQ(g_hook_calls.load(), 1);
    EXPECT_EQ(g_hook_thread, name);
    EXPECT_EQ(g_hook_message, "chunk table out of step");
    EXPECT_NE(g_hook_file.find("thread_test.cpp"), std::string::npos);
    EXPECT_EQ(g_hook_line, panic_line);
}

TEST(SpawnNamed, OtherExceptionsAreReportedLikePanics) {
    HookGuard guard;
    auto handle = spawn_named("tovalin-pregen-0", []() -> int { throw std::runtime_error("disk gone"); });
    ASSERT_TRUE(handle);
    auto joined = handle->join();
    ASSERT_FALSE(joined);
    EXPECT_NE(joined.error().message().find("disk gone"), std::string::npos);
    EXPECT_EQ(g_hook_calls.load(), 1);
    EXPECT_EQ(g_hook_message, "disk gone");
    EXPECT_TRUE(g_hook_file.empty());
}

TEST(SpawnNamed, JoinGivesTheValueAndShortNamesAreKept) {
    auto handle = spawn_named("far pool", [] {
        char buf[64] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        return std::string(buf) + "|" + std::string(base::thread_label());
    });
    ASSERT_TRUE(handle);
    auto joined = handle->join();
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, "far pool|far pool");
}

TEST(SpawnNamed, BelowNormalPriorityLowersOnlyThatThread) {
    const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    auto handle = spawn_named(
        "tovalin-pregen-1", [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); },
        SpawnOptions{.below_normal_priority = true});
    ASSERT_TRUE(handle);
    auto nice = handle->join();
    ASSERT_TRUE(nice);
    EXPECT_GE(*nice, 10);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), before);
}

TEST(ThreadLabel, UnnamedThreadIsWorker) {
    std::string label;
    std::thread([&] { label = std::string(base::thread_label()); }).join();
    EXPECT_EQ(label, "worker");
}

}  // namespace
}  // namespace mf
