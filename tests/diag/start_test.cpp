#include "diag/start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "base/log.h"
#include "base/panic.h"
#include "diag/alloc.h"
#include "diag/codes.h"
#include "diag/crash_record.h"
#include "diag/markers.h"
#include "diagb_support.h"

namespace {

using namespace mf::diag;
using diagb::read_text;
namespace fs = std::filesystem;

// Not a test of its own: the game process that the fault, watchdog and start-up tests start.
TEST(DiagChild, Run) {
    const char* mode = std::getenv("MF_DIAGB_CHILD");
    if (!mode) GTEST_SKIP() << "runs only as a child process of the diagnostics tests";
    mf::base::mark_main_thread();
    set_heap_counting(true);
    int code = 0;
    try {
        init_diagnostics();
        const std::string_view m = mode;
        if (m == "clean") {
            finish_run_report({});
        } else if (m == "error") {
            finish_run_report(mf::Result<void>(mf::fail(mf::Error("disk full").context("saving the world"))));
            code = 1;
        } else if (m == "gpu_error") {
            finish_run_report(mf::Result<void>(mf::fail("vkQueueSubmit failed: ERROR_OUT_OF_HOST_MEMORY")));
            code = 1;
        } else if (m == "device_lost") {
            // The renderer's text for VK_ERROR_DEVICE_LOST names no code; the code travels beside it.
            mf::Error lost = mf::Error("The logical or physical device has been lost").with_gpu_result(-4);
            finish_run_report(mf::Result<void>(mf::fail(std::move(lost).context("recording the frame"))));
            code = 1;
        }
    } catch (...) {
        // What the entry does with a panic of the main thread.
        mf::report_panic(std::current_exception());
        code = panic_exit_code;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

TEST(LogHeader, SixLinesWithTheWatchedSuffix) {
    LogHeader h;
    h.date = "2025-03-14";
    h.time = "09:30:05";
    h.pid = 4242;
    h.watched = true;
    h.os = "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)";
    h.cpu = "AMD Ryzen 7";
    h.threads = 16;
    h.ram_mib = 31000;
    h.free_mib = 20000;
    h.arguments = "-";
    h.log = "<home>/Tovalin/logs/tovalin-20250314-093005-4242.log";
    EXPECT_EQ(log_header_text(h),
              "==== Tovalin 0.1.14 · 2025-03-14 09:30:05 · process 4242 (watched) ====\n"
              "OS: Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)\n"
              "CPU: AMD Ryzen 7 · 16 threads\n"
              "RAM: 31000 MiB, 20000 MiB free\n"
              "Arguments: -\n"
              "Log: <home>/Tovalin/logs/tovalin-20250314-093005-4242.log");
    h.watched = false;
    EXPECT_NE(log_header_text(h).find("process 4242 ====\n"), std::string::npos);
    // With no log file the header ends on the arguments: no empty "Log:" line.
    h.log.clear();
    EXPECT_TRUE(log_header_text(h).ends_with("\nArguments: -")) << log_header_text(h);
}

class StartTest : public diagb::ServiceDirTest {
protected:
    std::string log_of(uint32_t pid) {
        for (const auto& p : diagb::files_in(logs(), "tovalin-")) {
            if (p.filename().string().ends_with("-" + std::to_string(pid) + ".log")) return read_text(p);
        }
        return {};
    }
    // A marker left by a process that is long gone.
    uint32_t plant_stale_marker() {
        constexpr uint32_t gone = 4'000'000;
        Marker m;
        m.pid = gone;
        m.started = 1000;
        m.version = "0.1.14";
        m.updated = 1010;
        EXPECT_TRUE(write_run_marker(session_marker_path(gone), m).has_value());
        return gone;
    }
};

TEST_F(StartTest, UnwatchedRunOpensItsOwnLogScansStaleRunsAndCleansUp) {
    const uint32_t stale = plant_stale_marker();
    const fs::path given = root_ / "given.log";
    const diagb::ChildRun run = diagb::run_game_child(
        "clean", {{"TOVALIN_LOG_FILE", given.string()}, {"TOVALIN_CHILD", std::nullopt}});
    EXPECT_EQ(run.exit.code, 0);
    EXPECT_FALSE(fs::exists(given));

    const std::string log = log_of(run.pid);
    EXPECT_NE(log.find("==== Tovalin 0.1.14 · "), std::string::npos) << log;
    EXPECT_NE(log.find(" · process " + std::to_string(run.pid) + " ====\nOS: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nArguments: "), std::string::npos);
    EXPECT_NE(log.find("--gtest_filter=DiagChild.Run\nLog: "), std::string::npos) << log;
    EXPECT_NE(log.find("Tovalin closed normally ([memory] working set "), std::string::npos) << log;
    EXPECT_NE(log.find("[crash] the session of process " + std::to_string(stale) + " did not close: "),
              std::string::npos)
        << log;

    EXPECT_FALSE(fs::exists(session_marker_path(run.pid)));
    EXPECT_FALSE(fs::exists(fatal_file_path(run.pid)));
    EXPECT_FALSE(fs::exists(session_marker_path(stale)));
    const auto pending = read_pending_report();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->pid, stale);
}

TEST_F(StartTest, WatchedChildUsesTheGivenLogAndLeavesStaleRunsToItsParent) {
    const uint32_t stale = plant_stale_marker();
    const fs::path given = root_ / "given.log";
    const diagb::ChildRun run =
        diagb::run_game_child("error", {{"TOVALIN_LOG_FILE", given.string()}, {"TOVALIN_CHILD", "1"}});
    EXPECT_EQ(run.exit.code, 1);
    const std::string log = read_text(given);
    EXPECT_NE(log.find(" · process " + std::to_string(run.pid) + " (watched) ===="), std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: saving the world: disk full\n"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(session_marker_path(stale)));

    // The failed run's marker stays for the parent, with the error and the memory figures.
    const auto marker = read_run_marker(session_marker_path(run.pid));
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->error, "saving the world: disk full");
    ASSERT_TRUE(marker->memory.has_value());
    EXPECT_TRUE(marker->memory->starts_with("{\"commit_mib\":")) << *marker->memory;
    EXPECT_NE(marker->memory->find("\"heap_mib\":"), std::string::npos);
    EXPECT_FALSE(read_pending_report().has_value());
    remove_run_files(run.pid);
}

TEST_F(StartTest, UnwatchedErrorBecomesACrashReportAtOnce) {
    const diagb::ChildRun run = diagb::run_game_child("error", {{"TOVALIN_CHILD", std::nullopt}});
    EXPECT_EQ(run.exit.code, 1);
    const auto pending = read_pending_report();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->kind, "error");
    EXPECT_EQ(pending->summary, "saving the world: disk full");
    EXPECT_EQ(pending->pid, run.pid);
    EXPECT_EQ(pending->code, 1);
    EXPECT_TRUE(pending->memory.has_value());
    EXPECT_FALSE(fs::exists(session_marker_path(run.pid)));
    // Only the error line: no GPU facts for an ordinary error.
    const std::string log = log_of(run.pid);
    EXPECT_EQ(log.find("Vulkan allocations: "), std::string::npos);
}

TEST_F(StartTest, GpuErrorsLogTheMemoryFacts) {
    const diagb::ChildRun run = diagb::run_game_child("gpu_error", {{"TOVALIN_CHILD", std::nullopt}});
    EXPECT_EQ(run.exit.code, 1);
    const std::string log = log_of(run.pid);
    const size_t error = log.find("ERROR: vkQueueSubmit failed: ERROR_OUT_OF_HOST_MEMORY\n");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find("] [main] [memory] working set ", error), std::string::npos) << log;
    EXPECT_NE(log.find("] [main] Vulkan allocations: {}\n", error), std::string::npos) << log;
    // No VRAM sample was ever taken.
    EXPECT_EQ(log.find("VRAM at the last check"), std::string::npos);
}

TEST_F(StartTest, LostDeviceIsToldByItsResultCode) {
    const diagb::ChildRun run = diagb::run_game_child("device_lost", {{"TOVALIN_CHILD", std::nullopt}});
    EXPECT_EQ(run.exit.code, 1);
    const auto pending = read_pending_report();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->kind, "device_lost");
    EXPECT_EQ(pending->summary,
              "recording the frame: The logical or physical device has been lost (ERROR_DEVICE_LOST)");
    EXPECT_NE(log_of(run.pid).find("] [main] Vulkan allocations: "), std::string::npos);
}

TEST(RunErrorText, NamesTheCarriedResultCodeOnce) {
    using mf::Error;
    struct Case {
        Error error;
        std::string text;
    };
    const Case cases[] = {
        {Error("disk full"), "disk full"},
        {Error("lost").with_gpu_result(-4).context("frame"), "frame: lost (ERROR_DEVICE_LOST)"},
        {Error("x").with_gpu_result(-2), "x (ERROR_OUT_OF_DEVICE_MEMORY)"},
        {Error("y").with_gpu_result(-1), "y (ERROR_OUT_OF_HOST_MEMORY)"},
        {Error("submit: ERROR_DEVICE_LOST").with_gpu_result(-4), "submit: ERROR_DEVICE_LOST"},
        // Codes the verdict does not tell apart keep the text as it is.
        {Error("timeout").with_gpu_result(2), "timeout"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_error_text(c.error), c.text);
}

TEST_F(StartTest, UnknownTestCrashOnlyLogsItsLine) {
    const diagb::ChildRun run =
        diagb::run_game_child("clean", {{"TOVALIN_TEST_CRASH", "Panic"}, {"TOVALIN_CHILD", std::nullopt}});
    EXPECT_EQ(run.exit.code, 0);
    const std::string log = log_of(run.pid);
    EXPECT_NE(log.find("[test] crashing on purpose: Panic\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("PANIC"), std::string::npos);
    EXPECT_FALSE(read_pending_report().has_value());
}

}  // namespace
