#include "launcher/controller.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "diag/crash_record.h"
#include "diag/settings.h"
#include "fixture.h"
#include "gpu/screen/ui_painter.h"
#include "launcher/service/session.h"
#include "ui/toolkit/fonts.h"

namespace mf::launcher {
namespace {

using testing::ScratchData;
using testing::TestServer;

// A 1280 × 720 launcher (scale 1) driven frame by frame.
struct Screen {
    ui::UiContext ctx;
    LauncherState state;
    double time = 100.0;

    Screen() {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        EXPECT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
        auto channel = base::unbounded<ServiceMessage>();
        state.link.rx = std::move(channel.rx);
        state.link.link = ServiceLink(std::move(channel.tx));
        state.news_language = "en";
    }
    bool frame(ImVec2 mouse = {-1, -1}, bool left = false, double dt = 0.05, float w = 1280, float h = 720) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        ui::begin_ui_frame(ctx, w, h, time);
        const bool shown = launcher_frame(state, ctx, false, 0.0f, time, "en");
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        time += dt;
        return shown;
    }
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }
    // Frames until `seconds` of launcher time passed.
    void run(double seconds) {
        const double end = time + seconds;
        while (time < end)
            frame();
    }
};

TEST(LauncherSplash, LeavesAfterItsHoldingTimeOrFourteenSeconds) {
    const struct {
        double elapsed;
        bool checking, preparing;
        float progress;
        bool over;
    } cases[] = {
        {2.6, false, false, 0, false},  {2.61, false, false, 0, true},   {5.0, true, false, 0, false},
        {14.0, true, false, 0, false},  {14.01, true, false, 0, true},   {5.0, false, true, 0.4f, false},
        {5.0, false, true, 1.0f, true}, {2.0, false, true, 1.0f, false}, {14.5, false, true, 0.4f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splash_over(c.elapsed, c.checking, c.preparing, c.progress), c.over)
            << c.elapsed << " " << c.checking << " " << c.preparing << " " << c.progress;
    const struct {
        float w, h, s;
    } scales[] = {{1280, 720, 1}, {640, 720, 0.5f}, {320, 200, 0.5f}, {2560, 1440, 1.6f}, {1920, 720, 1}};
    for (const auto& c : scales)
        EXPECT_FLOAT_EQ(launcher_scale(ui::Rect{0, 0, c.w, c.h}), c.s) << c.w;
}

TEST(LauncherController, TheSplashHandsOverToSignInOrHomeAndAMinimisedWindowDrawsNothing) {
    ScratchData data;
    Screen screen;
    EXPECT_TRUE(screen.frame());
    screen.run(2.5);
    EXPECT_EQ(screen.state.phase, Phase::Splash);
    screen.run(0.2);
    EXPECT_EQ(screen.state.phase, Phase::SignIn);

    // A stored session holds the splash until the profile request answers (here: unreachable).
    Screen held;
    held.state.account = account::Checking{};
    held.state.link.account.token = "tok";
    held.run(5.0);
    EXPECT_EQ(held.state.phase, Phase::Splash);
    held.state.link.link.profile("tok");  // TOVALIN_API unset: the default address never answers
    for (int i = 0; i < 400 && held.state.phase == Phase::Splash; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        held.frame();
    }
    EXPECT_TRUE(std::holds_alternative<account::SignedIn>(held.state.account));
    EXPECT_TRUE(held.state.link.account.offline);
    // The home page stays until the player plays.
    held.frame();
    EXPECT_EQ(held.state.phase, Phase::Home);
    EXPECT_FALSE(held.state.play_requested);
    EXPECT_TRUE(held.frame());

    Screen tiny;
    EXPECT_TRUE(tiny.frame({-1, -1}, false, 0.05, 0, 0));
    EXPECT_FALSE(tiny.state.started_at);
    tiny.state.phase = Phase::Done;
    EXPECT_FALSE(tiny.frame({-1, -1}, false, 0.05, 0, 0));
}

TEST(LauncherController, AToastFadesAfterItsTimeAndTheNextReplacesIt) {
    Screen screen;
    show_toast(screen.state, "one", false, screen.time);
    screen.run(2.0);
    show_toast(screen.state, "two", true, screen.time);
    screen.run(3.7);
    ASSERT_TRUE(screen.state.toast);
    EXPECT_EQ(screen.state.toast->text, "two");
    screen.run(0.2);
    EXPECT_FALSE(screen.state.toast);
}

TEST(LauncherController, EachSignInOutcomeSetsTheAccount) {
    ScratchData data;
    const struct {
        std::function<SignInOutcome()> make;
        std::string message;  // of signed_out; "(none)" without one; "in" signed in
        bool offline;
    } cases[] = {
        {[] { return signin::Cancelled{}; }, "(none)", false},
        {[] { return signin::Expired{}; }, "launcher.signin.expired", false},
        {[] { return signin::Unreachable{"Failed to connect"}; }, "launcher.signin.unreachable", true},
        {[] { return signin::Failed{"tovalin.invalid refused the sign-in (404)."}; },
         "tovalin.invalid refused the sign-in (404).", false},
        {[] {
             return signin::Confirmed{Session{"tok-c", Profile{.id = "u1"}}};
         },
         "in", false},
        {nullptr, "Sign-in interrupted.", false},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.state.phase = Phase::SignIn;
        auto channel = base::bounded<SignInOutcome>(1);
        account::Waiting w;
        w.outcomes = std::move(channel.rx);
        w.cancel = std::make_shared<std::atomic<bool>>(false);
        screen.state.account = std::move(w);
        poll_sign_in(screen.state);
        ASSERT_TRUE(std::holds_alternative<account::Waiting>(screen.state.account));
        if (c.make) (void)channel.tx.try_send(c.make());
        { auto gone = std::move(channel.tx); }
        poll_sign_in(screen.state);
        if (c.message == "in") {
            EXPECT_TRUE(std::holds_alternative<account::SignedIn>(screen.state.account));
            EXPECT_EQ(screen.state.phase, Phase::Home);
            EXPECT_EQ(screen.state.link.account.token, "tok-c");
            auto saved = load_session();
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->token, "tok-c");
            continue;
        }
        const auto* out = std::get_if<account::SignedOut>(&screen.state.account);
        ASSERT_TRUE(out) << c.message;
        EXPECT_EQ(out->message.value_or("(none)").ends_with(c.message), true)
            << out->message.value_or("(none)");
        EXPECT_EQ(screen.state.link.account.offline, c.offline) << c.message;
        EXPECT_EQ(screen.state.phase, Phase::SignIn);
    }
}

TEST(LauncherController, TheBrowserSignInRunsFromTheButtonToHome) {
    ScratchData data;
    std::mutex m;
    int polls = 0;
    std::string secret;
    TestServer server;
    server.http.Post("/api/jeu/connexion/attente", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        secret = req.body.substr(11, req.body.size() - 13);
        res.set_content(++polls < 3
                            ? R"({"statut":"attente"})"
                            : R"({"statut":"ok","jeton":"tok-b","profil":{"id":"u2","pseudo":"Rin"}})",
                        "application/json");
    });
    std::vector<std::string> asked;
    server.http.Get(R"(/api/jeu/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        asked.push_back(req.path + " " + req.get_header_value("Authorization"));
        res.set_content(R"({"id":"u2","pseudo":"Rin"})", "application/json");
    });
    server.start();
    ::setenv("TOVALIN_SITE", "http://127.0.0.1:9", 1);
    std::vector<std::string> opened;
    set_browser_opener([&](const std::string& url) -> std::expected<void, std::string> {
        std::lock_guard lock(m);
        opened.push_back(url);
        return {};
    });
    Screen screen;
    screen.state.phase = Phase::SignIn;
    screen.frame();
    // The orange button spans the content width below the pitch text.
    for (float y = 380; y < 520 && !std::holds_alternative<account::Waiting>(screen.state.account); y += 10)
        screen.click({640, y});
    const auto* w = std::get_if<account::Waiting>(&screen.state.account);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->code.size(), 9u);
    const std::string code = w->code;
    for (int i = 0; i < 1000 && !std::holds_alternative<account::SignedIn>(screen.state.account); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        screen.frame();
    }
    ASSERT_TRUE(std::holds_alternative<account::SignedIn>(screen.state.account));
    // Home, on its first tab.
    EXPECT_EQ(screen.state.phase, Phase::Home);
    EXPECT_EQ(screen.state.tab, 0);
    {
        std::lock_guard lock(m);
        EXPECT_EQ(polls, 3);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], "http://127.0.0.1:9/link?demande=" + sha256_hex(secret));
        EXPECT_EQ(code, pairing_code(sha256_hex(secret)));
    }
    auto saved = load_session();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->token, "tok-b");
    ASSERT_TRUE(saved->profile);
    EXPECT_EQ(saved->profile->pseudo, "Rin");
    set_browser_opener(nullptr);
    ::unsetenv("TOVALIN_SITE");
}

TEST(CrashDialog, TheSummaryIsCutAtFourHundredTwentyCharacters) {
    const std::string e = "\xC3\xA9";
    std::string accented;
    for (int i = 0; i < 420; ++i)
        accented += e;
    const struct {
        std::string in, out;
    } cases[] = {
        {std::string(420, 'a'), std::string(420, 'a')},
        {std::string(421, 'a'), std::string(420, 'a') + "\xE2\x80\xA6"},
        {accented, accented},
        {accented + "b", accented + "\xE2\x80\xA6"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crash_summary_text(c.in), c.out) << c.in.size();
}

TEST(CrashDialog, SendGoesOnceWithTheAccountOnlyWhenAllowedAndCloseDeletesTheReport) {
    ScratchData data;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> seen;
    int status = 200;
    bool answer = false;
    TestServer server;
    // The service answers only once the test has pressed SEND again while the report is on its way.
    server.http.Post("/api/jeu/crash", [&](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m);
        seen.push_back(req.has_header("Authorization") ? req.get_header_value("Authorization") : "no token");
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return answer; });
        res.status = status;
        res.set_content("{}", "application/json");
    });
    server.start();
    struct Case {
        bool token, signed_in, attach;
        int status;
        std::string sent_as;
        bool file_after_send;
    };
    const Case cases[] = {
        {true, true, true, 200, "Bearer tok", false},
        {true, true, false, 200, "no token", false},
        {true, false, true, 200, "no token", false},  // signed out: the token stays home
        {false, false, true, 500, "no token", true},
    };
    // SEND is the middle of three buttons along the card's bottom.
    for (const Case& c : cases) {
        diag::Record record;
        record.kind = "panic";
        record.summary = "boom";
        record.version = "0.1.14";
        diag::write_crash_report(record);
        Screen screen;
        screen.state.phase = Phase::SignIn;
        screen.state.link.pending_crash = record;
        screen.state.link.diagnostics.attach_account = c.attach;
        if (c.token) screen.state.link.account.token = "tok";
        if (c.signed_in) screen.state.account = account::SignedIn{};
        {
            std::lock_guard lock(m);
            seen.clear();
            status = c.status;
            answer = false;
        }
        screen.frame();
        // Find SEND by sweeping the card's lower half: the first click that starts a send.
        for (float y = 360; y < 700 && !screen.state.link.crash_sending; y += 6)
            screen.click({640, y});
        ASSERT_TRUE(screen.state.link.crash_sending);
        const float send_y = ImGui::GetIO().MousePos.y;
        screen.click({640, send_y});  // a second press while sending does nothing
        {
            std::lock_guard lock(m);
            answer = true;
        }
        cv.notify_all();
        for (int i = 0; i < 400 && !screen.state.crash_sent; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            screen.frame();
        }
        ASSERT_TRUE(screen.state.crash_sent);
        EXPECT_EQ(*screen.state.crash_sent, c.status == 200);
        ASSERT_TRUE(screen.state.toast);
        EXPECT_EQ(screen.state.toast->is_error, c.status != 200);
        EXPECT_EQ(screen.state.toast->text,
                  c.status == 200 ? "launcher.crash.sent" : "launcher.crash.send_failed");
        if (c.status == 200) {
            screen.click({640, send_y});  // SENT is disabled
        }
        {
            std::lock_guard lock(m);
            EXPECT_EQ(seen, std::vector<std::string>{c.sent_as});
        }
        EXPECT_EQ(diag::read_pending_report().has_value(), c.file_after_send);
        EXPECT_TRUE(screen.state.link.pending_crash);
        // CLOSE (right of SEND) drops the dialog and the file.
        for (float x = 700; x < 1000 && screen.state.link.pending_crash; x += 20)
            screen.click({x, send_y});
        EXPECT_FALSE(screen.state.link.pending_crash);
        EXPECT_FALSE(diag::read_pending_report());
    }
}

TEST(CrashDialog, TheAttachRowAndTheVeil) {
    ScratchData data;
    Screen screen;
    screen.state.phase = Phase::SignIn;
    diag::Record record;
    record.kind = "exception";
    record.summary = std::string(3000, 'x');
    screen.state.link.pending_crash = record;
    EXPECT_FALSE(account_attachable(screen.state));
    screen.state.link.account.token = "tok";
    EXPECT_FALSE(account_attachable(screen.state));
    screen.state.account = account::Checking{};
    EXPECT_TRUE(account_attachable(screen.state));
    screen.state.account = account::SignedOut{};
    // Under the veil the sign-in page's QUIT takes no click.
    screen.click({1210, 683});
    EXPECT_FALSE(screen.state.quit_requested);
    screen.state.link.pending_crash.reset();
    screen.click({1210, 683});
    EXPECT_TRUE(screen.state.quit_requested);
}

// Coming back from the settings the launcher opened, or from the pause menu, a player who chose to
// play offline sees the home page again, not the sign-in page; a player signed out or still
// signing in sees the sign-in page.
TEST(ReturnPhase, OfflineAndSignedInPlayersComeBackHome) {
    struct Case {
        AccountCase account;
        bool token;
        Phase phase;
    };
    const Case cases[] = {
        {account::Offline{}, false, Phase::Home},   {account::SignedIn{}, true, Phase::Home},
        {account::Checking{}, true, Phase::Home},   {account::SignedOut{}, false, Phase::SignIn},
        {account::Waiting{}, false, Phase::SignIn}, {account::Checking{}, false, Phase::SignIn},
    };
    for (const Case& c : cases) {
        LauncherState state;
        state.account = c.account;
        if (c.token) state.link.account.token = "token";
        EXPECT_EQ(return_phase(state), c.phase) << c.account.index() << " token " << c.token;
    }
}

}  // namespace
}  // namespace mf::launcher
