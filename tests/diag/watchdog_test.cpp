#include "diag/watchdog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "diag/console.h"
#include "diag/crash_record.h"
#include "diag/markers.h"
#include "diag/settings.h"
#include "diagb_support.h"

namespace {

using namespace mf::diag;
using diagb::read_text;
using mf::test::ScopedEnv;
namespace fs = std::filesystem;

TEST(Watchdog, OnByDefaultOffOnlyForZeroChildrenHelpAndProbes) {
    const struct {
        std::optional<std::string> watchdog;
        std::optional<std::string> child;
        std::vector<std::string> args;
        bool wanted;
    } cases[] = {
        {{}, {}, {"/opt/morrowfen"}, true},
        {"", {}, {"/opt/morrowfen"}, true},
        {"false", {}, {"/opt/morrowfen", "--seed", "4"}, true},
        {"1", {}, {"/opt/morrowfen"}, true},
        {"0", {}, {"/opt/morrowfen"}, false},
        {"00", {}, {"/opt/morrowfen"}, true},
        {{}, "1", {"/opt/morrowfen"}, false},
        {{}, "yes", {"/opt/morrowfen"}, true},
        {{}, {}, {"/opt/morrowfen", "--probe"}, false},
        {"1", {}, {"/opt/morrowfen", "--probe-only=far"}, false},
        {{}, {}, {"/opt/morrowfen", "-h"}, false},
        {{}, {}, {"/opt/morrowfen", "-V"}, false},
        {{}, {}, {"/opt/morrowfen", "--help"}, false},
        {{}, {}, {"/opt/morrowfen", "--version"}, false},
        {{}, {}, {"/opt/morrowfen", "--versions"}, true},
        {{}, {}, {"/opt/morrowfen", "x--probe"}, true},
    };
    for (const auto& c : cases) {
        ScopedEnv watchdog("TOVALIN_WATCHDOG", c.watchdog);
        ScopedEnv child("TOVALIN_CHILD", c.child);
        EXPECT_EQ(wants_watchdog(c.args), c.wanted)
            << c.watchdog.value_or("<unset>") << " " << c.child.value_or("<unset>") << " " << c.args.back();
    }
}

class WatchdogTest : public diagb::ServiceDirTest {
protected:
    static inline std::vector<std::string> boxes;

    void SetUp() override {
        diagb::ServiceDirTest::SetUp();
        boxes.clear();
        WatchdogUi ui;
        ui.ask_restart = [](std::string_view title, std::string_view text) {
            boxes.push_back(std::string(title) + "|" + std::string(text));
            return false;
        };
        set_watchdog_ui(ui);
    }
    void TearDown() override {
        set_watchdog_ui({});
        diagb::ServiceDirTest::TearDown();
    }

    std::string only_log() {
        const auto all = diagb::files_in(logs(), "tovalin-");
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? std::string() : read_text(all.front());
    }
};

TEST_F(WatchdogTest, WatchesTheGameAndGivesTheVerdict) {
    const struct {
        const char* mode;
        std::optional<std::string> crash;
        uint32_t code;
        const char* kind;  // empty: closed normally
        bool box;
    } cases[] = {
        {"clean", {}, 0, "", false},
        {"clean", "segv", 139, "exception", true},
        {"clean", "panic", 101, "panic", true},
        {"error", {}, 1, "error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.crash.value_or(""));
        boxes.clear();
        discard_pending_report();
        std::error_code ec;
        fs::remove_all(logs(), ec);
        mf::diag::test_hooks::reset_log_state();

        ScopedEnv watchdog("TOVALIN_WATCHDOG", std::nullopt);
        ScopedEnv console("TOVALIN_CONSOLE", std::nullopt);
        ScopedEnv mode("MF_DIAGB_CHILD", c.mode);
        ScopedEnv crash("TOVALIN_TEST_CRASH", c.crash);
        const WatchdogOutcome outcome = run_watchdog(diagb::watchdog_args());
        EXPECT_TRUE(outcome.exit);
        EXPECT_EQ(outcome.code, c.code);

        const std::string log = only_log();
        EXPECT_NE(log.find("[watchdog] Tovalin 0.1.14 started the game process "), std::string::npos) << log;
        EXPECT_NE(log.find(" (watched) ====\n"), std::string::npos) << log;
        const auto pending = read_pending_report();
        if (!*c.kind) {
            EXPECT_NE(log.find("[watchdog] the game closed normally\n"), std::string::npos) << log;
            EXPECT_FALSE(pending.has_value());
        } else {
            const std::string verdict =
                std::string("[watchdog] TOVALIN CLOSED UNEXPECTEDLY: ") + c.kind + " \u2014 ";
            EXPECT_NE(log.find(verdict), std::string::npos) << log;
            ASSERT_TRUE(pending.has_value());
            EXPECT_EQ(pending->kind, c.kind);
            EXPECT_EQ(pending->code, c.code);
            EXPECT_NE(log.find("(code " + pending->code_name.value_or("?") + ")\n"), std::string::npos)
                << log;
            // The child's run files went with the verdict.
            EXPECT_FALSE(fs::exists(session_marker_path(pending->pid)));
            EXPECT_FALSE(fs::exists(fatal_file_path(pending->pid)));
        }
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_TRUE(boxes[0].starts_with("Tovalin closed unexpectedly last time|")) << boxes[0];
            EXPECT_NE(boxes[0].find("\n\n" + pending->summary.substr(0, 20)), std::string::npos) << boxes[0];
        }
    }
    discard_pending_report();
}

TEST_F(WatchdogTest, SwitchedOffItLetsTheProcessRunTheGame) {
    ScopedEnv watchdog("TOVALIN_WATCHDOG", "0");
    const WatchdogOutcome outcome = run_watchdog(diagb::watchdog_args());
    EXPECT_FALSE(outcome.exit);
    EXPECT_FALSE(fs::exists(logs()));
}

class ConsoleTest : public diagb::ServiceDirTest {
protected:
    void SetUp() override {
        diagb::ServiceDirTest::SetUp();
        log_ = root_ / "shared.log";
        out_path_ = root_ / "console.txt";
        out_ = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out_, 0);
    }
    void TearDown() override {
        ::close(out_);
        diagb::ServiceDirTest::TearDown();
    }
    void append_log(const std::string& bytes) {
        std::ofstream(log_, std::ios::app | std::ios::binary) << bytes;
    }

    fs::path log_;
    fs::path out_path_;
    int out_ = -1;
};

TEST_F(ConsoleTest, ForcedConsoleStartsWithTheLastBytesAndFollowsTheLog) {
    std::string backlog(60'000, 'a');
    backlog.replace(60'000 - 49'152, 1, "B");
    append_log(backlog);
    ConsoleState state;
    state.log_path = log_;
    state.target = out_;
    state.forced = true;
    const auto t0 = std::chrono::steady_clock::now();
    state.next_check = t0;
    pump_console(state, t0);
    ASSERT_TRUE(state.open);
    std::string shown = read_text(out_path_);
    EXPECT_EQ(shown.size(), 49'152u);
    EXPECT_EQ(shown.front(), 'B');

    append_log("[12:00:00.000] [main] next line\n");
    pump_console(state, t0 + std::chrono::milliseconds(200));
    shown = read_text(out_path_);
    EXPECT_TRUE(shown.ends_with("[main] next line\n"));

    // The settings never close a forced console.
    ASSERT_TRUE(write_diagnostics_settings(Diagnostics{}).has_value());
    pump_console(state, t0 + std::chrono::seconds(2));
    EXPECT_TRUE(state.open);
    close_console(state);
    EXPECT_FALSE(state.open);
}

TEST_F(ConsoleTest, TheSettingOpensAndClosesItAtTheNextCheck) {
    append_log(std::string(100, 'x'));
    ConsoleState state;
    state.log_path = log_;
    state.target = out_;
    const auto t0 = std::chrono::steady_clock::now();
    state.next_check = t0;
    pump_console(state, t0);
    EXPECT_FALSE(state.open);

    Diagnostics on;
    on.show_console = true;
    ASSERT_TRUE(write_diagnostics_settings(on).has_value());
    pump_console(state, t0 + std::chrono::milliseconds(200));
    EXPECT_FALSE(state.open) << "not checked again before 500 ms";
    pump_console(state, t0 + std::chrono::milliseconds(500));
    EXPECT_TRUE(state.open);
    EXPECT_EQ(read_text(out_path_), std::string(100, 'x'));

    ASSERT_TRUE(write_diagnostics_settings(Diagnostics{}).has_value());
    pump_console(state, t0 + std::chrono::milliseconds(1000));
    EXPECT_FALSE(state.open);
}

}  // namespace
