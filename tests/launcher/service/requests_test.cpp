#include "launcher/service/requests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "cosmetics/worn.h"
#include "diag/crash_record.h"
#include "diag/settings.h"
#include "launcher/controller.h"
#include "launcher/fixture.h"
#include "launcher/service/session.h"

namespace mf::launcher {
namespace {

using namespace std::chrono_literals;
using testing::ScratchData;
using testing::TestServer;

// Log lines of the test, with their thread labels.
std::mutex log_mutex;
std::vector<std::string> log_lines;
void keep_line(std::string_view line, std::string_view) {
    std::lock_guard lock(log_mutex);
    log_lines.emplace_back(line);
}
std::vector<std::string> take_log() {
    std::lock_guard lock(log_mutex);
    return std::exchange(log_lines, {});
}

ServiceMessage next(base::Receiver<ServiceMessage>& rx) {
    auto m = rx.recv_timeout(20s);
    if (!m) ADD_FAILURE() << "no message";
    return m ? std::move(*m) : ServiceMessage{CrashReportSent{}};
}

// The server's record of what it was asked.
struct Calls {
    std::mutex mutex;
    std::vector<std::string> seen;  // "METHOD path?lang [Authorization] body"
    void add(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        std::string line = req.method + " " + req.path;
        if (req.has_param("lang")) line += "?lang=" + req.get_param_value("lang");
        if (req.has_header("Authorization")) line += " [" + req.get_header_value("Authorization") + "]";
        if (req.has_header("Accept")) line += " accept";
        if (!req.body.empty()) line += " " + req.body;
        seen.push_back(line);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Waits (briefly, by polling) until `n` calls arrived.
    bool wait_for(size_t n) {
        for (int i = 0; i < 2000; ++i) {
            if (all().size() >= n) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

const char* kProfileJson =
    R"({"id":"u1","pseudo":"Rin","niveau":3,"cosmetiques":{"equipes":{"chapeau":"hat_red_cap"}}})";

class BackgroundRequests : public ::testing::Test {
protected:
    void SetUp() override {
        base::set_log_sink(&keep_line);
        take_log();
    }
    void TearDown() override { base::set_log_sink(nullptr); }
    ScratchData data;
    TestServer server;
    Calls calls;
};

TEST_F(BackgroundRequests, EachRequestSendsItsCallAndPostsItsReply) {
    server.http.Get("/api/jeu/profil", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content(kProfileJson, "application/json");
    });
    server.http.Get("/api/jeu/actualites", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content(R"([{"id":"n1","titre":"Hello"}])", "application/json");
    });
    server.http.Post("/api/jeu/equiper", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content(R"({"id":"u1"})", "application/json");
    });
    server.start();
    auto channel = base::unbounded<ServiceMessage>();
    ServiceLink link(channel.tx);

    link.profile("tok");
    auto p = std::get<ProfileReply>(next(channel.rx));
    ASSERT_TRUE(p.result);
    EXPECT_EQ(p.result->pseudo, "Rin");

    link.news("fr");
    auto n = std::get<NewsReply>(next(channel.rx));
    ASSERT_TRUE(n.result);
    ASSERT_EQ(n.result->size(), 1u);
    EXPECT_EQ((*n.result)[0].titre, "Hello");

    link.equip("tok", "chapeau", std::nullopt);
    ASSERT_TRUE(std::get<EquipReply>(next(channel.rx)).result);
    link.equip("tok", "skin", "s1");
    ASSERT_TRUE(std::get<EquipReply>(next(channel.rx)).result);

    EXPECT_EQ(calls.all(),
              (std::vector<std::string>{
                  "GET /api/jeu/profil [Bearer tok] accept",
                  "GET /api/jeu/actualites?lang=fr accept",
                  R"(POST /api/jeu/equiper [Bearer tok] accept {"emplacement":"chapeau","id":null})",
                  R"(POST /api/jeu/equiper [Bearer tok] accept {"emplacement":"skin","id":"s1"})",
              }));
}

TEST_F(BackgroundRequests, ACrashReportCountsOnlyWhenTheServiceAnswersJson) {
    int status = 204;
    std::string body;
    server.http.Post("/api/jeu/crash", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.status = status;
        res.set_content(body, "application/json");
    });
    server.start();
    auto channel = base::unbounded<ServiceMessage>();
    ServiceLink link(channel.tx);

    struct Case {
        int status;
        std::string body;
        bool sent;
    };
    for (const Case& c : {Case{204, "", false}, Case{200, "", false}, Case{200, "{}", true},
                          Case{429, R"({"erreur":"trop"})", false}}) {
        status = c.status;
        body = c.body;
        link.crash_report(R"({"kind":"panic"})", std::nullopt);
        EXPECT_EQ(std::get<CrashReportSent>(next(channel.rx)).sent, c.sent) << c.status << " " << c.body;
        const auto lines = take_log();
        if (c.sent) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // Written from the request's own thread.
            EXPECT_NE(lines[0].find("] [tovalin-api] [crash] the report was not sent: "), std::string::npos)
                << lines[0];
        }
    }
    EXPECT_EQ(calls.all().back(), R"(POST /api/jeu/crash accept {"kind":"panic"})");
    link.crash_report("{}", std::string("tok"));
    next(channel.rx);
    EXPECT_EQ(calls.all().back(), R"(POST /api/jeu/crash [Bearer tok] accept {})");
    take_log();
}

TEST_F(BackgroundRequests, TheLastSessionSignsInAndAFreshProfileIsKept) {
    server.http.Get("/api/jeu/profil", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content(kProfileJson, "application/json");
    });
    server.http.Get("/api/jeu/actualites", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content("[]", "application/json");
    });
    server.start();
    ASSERT_TRUE(save_session({"tok-7", Profile{.id = "u1", .pseudo = "Old"}}));

    AccountLink a = start_account("en");
    EXPECT_FALSE(a.account.signed_out);
    EXPECT_EQ(a.account.token, "tok-7");
    ASSERT_TRUE(a.account.profile);
    EXPECT_EQ(a.account.profile->pseudo, "Old");
    for (int i = 0; i < 2; ++i)
        apply_service_message(a, next(a.rx));
    EXPECT_FALSE(a.account.offline);
    EXPECT_EQ(a.account.profile->pseudo, "Rin");
    EXPECT_EQ(a.worn.chapeau, "hat_red_cap");
    auto stored = load_session();
    ASSERT_TRUE(stored && stored->profile);
    EXPECT_EQ(stored->profile->pseudo, "Rin");
    EXPECT_EQ(stored->token, "tok-7");
    for (const std::string& line : take_log())
        EXPECT_EQ(line.find("tok-7"), std::string::npos) << line;
}

// A version reply the launcher sets aside is logged once, saying why: not JSON, a redirect (never
// followed: its own page is read as the reply), a refusal. None of them makes the launcher offline.
TEST_F(BackgroundRequests, AVersionReplySetAsideIsLogged) {
    int kind = 0;
    server.http.Get("/api/jeu/version", [&](const httplib::Request&, httplib::Response& res) {
        if (kind == 0) res.set_content("<html>maintenance</html>", "text/html");
        if (kind == 1) res.set_redirect("https://elsewhere.invalid/version", 302);
        if (kind == 2) res.status = 503;
    });
    server.start();
    auto channel = base::unbounded<ServiceMessage>();
    ServiceLink link(channel.tx);
    const char* want[] = {
        "refused the request (json: ", "refused the request (json: ", "refused the request (503)"};
    for (kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        AccountLink a;
        a.account.offline = false;
        link.version();
        apply_service_message(a, next(channel.rx));
        EXPECT_FALSE(a.account.offline);
        EXPECT_FALSE(a.update.update_banner);
        const auto lines = take_log();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Tovalin version check: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(want[kind]), std::string::npos) << lines[0];
    }
}

// A session key others could read or swap: its token is never sent, the start is signed out with
// the reason, and the files are set aside.
TEST_F(BackgroundRequests, AnExposedSessionIsNotOpenedAndItsTokenNotSent) {
    server.http.Get("/api/jeu/profil", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content(kProfileJson, "application/json");
    });
    server.http.Get("/api/jeu/actualites", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content("[]", "application/json");
    });
    server.start();
    ASSERT_TRUE(save_session({"tok-9", Profile{.id = "u1", .pseudo = "Old"}}));
    ASSERT_EQ(::chmod((data.brand() / "session.key").c_str(), 0644), 0);

    AccountLink a = start_account("en");
    EXPECT_TRUE(a.account.signed_out);
    EXPECT_FALSE(a.account.token);
    EXPECT_FALSE(a.account.profile);
    ASSERT_TRUE(a.account.exposed_session);
    EXPECT_EQ(a.account.exposed_session->file, "session.key");
    apply_service_message(a, next(a.rx));
    EXPECT_EQ(calls.all(), (std::vector<std::string>{"GET /api/jeu/actualites?lang=en accept"}));
    EXPECT_TRUE(std::filesystem::exists(data.brand() / "session.key.exposed"));
    EXPECT_FALSE(std::filesystem::exists(data.brand() / "session.bin"));
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find("the saved session is not used: session.key can be read or changed by other users"),
        std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("tok-9"), std::string::npos);
}

// The launcher opens on the sign-in page, saying which file was not private.
TEST_F(BackgroundRequests, AnExposedSessionOpensTheSignInPageWithTheReason) {
    server.start();
    ASSERT_TRUE(save_session({"tok-9", std::nullopt}));
    ASSERT_EQ(::chmod(data.brand().c_str(), 0777), 0);
    const LauncherState state = start_launcher("en", false);
    const auto* out = std::get_if<account::SignedOut>(&state.account);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->message, "launcher.signin.exposed");  // texts are their keys here
    EXPECT_FALSE(state.link.account.token);
    take_log();
}

TEST_F(BackgroundRequests, AnExpiredTokenSignsOutWithTheReasonAndTellsNoOne) {
    server.http.Get("/api/jeu/profil",
                    [&](const httplib::Request&, httplib::Response& res) { res.status = 401; });
    server.http.Get("/api/jeu/actualites", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("[]", "application/json");
    });
    server.start();
    ASSERT_TRUE(
        save_session({"tok-x", Profile{.id = "u1", .cosmetiques = {{}, {{"chapeau", "hat_red_cap"}}}}}));
    AccountLink a = start_account("en");
    static std::atomic<int> told{0};
    told = 0;
    a.tell_service_signed_out = [](const std::string&) { ++told; };
    EXPECT_EQ(a.worn.chapeau, "hat_red_cap");
    for (int i = 0; i < 2; ++i)
        apply_service_message(a, next(a.rx));
    EXPECT_TRUE(a.account.signed_out);
    EXPECT_FALSE(a.account.token);
    EXPECT_FALSE(a.account.profile);
    EXPECT_TRUE(a.account.show_sign_in);
    EXPECT_EQ(a.account.sign_out_reason, "Your session has expired: please sign in again.");
    EXPECT_EQ(told, 0);
    EXPECT_EQ(a.worn, cosmetics::Equipped{});
    EXPECT_FALSE(std::filesystem::exists(data.brand() / "session.bin"));
}

TEST_F(BackgroundRequests, SigningOutTellsTheServiceFromItsOwnThread) {
    server.http.Post("/api/jeu/deconnexion", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.status = 500;
    });
    server.start();
    ASSERT_TRUE(save_session({"tok-s", Profile{.id = "u1"}}));
    AccountLink a;
    a.account.token = "tok-s";
    a.account.profile = Profile{.id = "u1"};
    a.account.signed_out = false;
    start_sign_out(a, std::nullopt);
    // Locally done at once, whatever the service says.
    EXPECT_TRUE(a.account.signed_out);
    EXPECT_FALSE(a.account.sign_out_reason);
    EXPECT_FALSE(a.account.profile);
    EXPECT_FALSE(std::filesystem::exists(data.brand() / "session.bin"));
    ASSERT_TRUE(calls.wait_for(1));
    EXPECT_EQ(calls.all(), (std::vector<std::string>{"POST /api/jeu/deconnexion [Bearer tok-s] {}"}));

    // Without a token nothing is sent.
    start_sign_out(a, std::nullopt);
    EXPECT_TRUE(a.account.show_sign_in);
}

TEST_F(BackgroundRequests, WithTheNetworkDownTheLauncherIsOfflineAndSignsOutLocally) {
    server.start();
    ::setenv("TOVALIN_API", "http://127.0.0.1:1", 1);
    ASSERT_TRUE(
        save_session({"tok-d", Profile{.id = "u1", .cosmetiques = {{}, {{"chapeau", "hat_red_cap"}}}}}));
    AccountLink a = start_account("de");
    for (int i = 0; i < 2; ++i)
        apply_service_message(a, next(a.rx));
    EXPECT_TRUE(a.account.offline);
    // Still signed in with the stored profile: the service was only out of reach.
    EXPECT_EQ(a.account.token, "tok-d");
    ASSERT_TRUE(a.account.profile);
    start_sign_out(a, std::nullopt);
    EXPECT_FALSE(a.account.profile);
    EXPECT_EQ(a.worn, cosmetics::Equipped{});
    EXPECT_FALSE(std::filesystem::exists(data.brand() / "session.bin"));
    const auto lines = take_log();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Tovalin: "), std::string::npos);
}

TEST_F(BackgroundRequests, APendingCrashReportIsSentAtStartOnlyWhenThePlayerChoseSo) {
    int status = 500;
    server.http.Post("/api/jeu/crash", [&](const httplib::Request& req, httplib::Response& res) {
        std::string line =
            req.has_header("Authorization") ? req.get_header_value("Authorization") : "no token";
        {
            std::lock_guard lock(calls.mutex);
            calls.seen.push_back(line +
                                 (req.body.find("\"kind\":\"panic\"") != std::string::npos ? " panic" : ""));
        }
        res.status = status;
        res.set_content("{}", "application/json");
    });
    server.http.Get(R"(/api/jeu/.*)", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":"u1"})", "application/json");
    });
    server.start();
    diag::Record record;
    record.kind = "panic";
    record.summary = "boom";
    record.version = "0.1.14";
    diag::write_crash_report(record);
    ASSERT_TRUE(diag::read_pending_report());
    ASSERT_TRUE(save_session({"tok-c", Profile{.id = "u1"}}));

    struct Case {
        diag::Diagnostics choices;
        int status;
        std::vector<std::string> seen;  // what the service saw this time
        bool kept;                      // the report stays pending
    };
    const Case cases[] = {
        {{.auto_send = false, .attach_account = true}, 200, {}, true},
        {{.auto_send = true}, 500, {"no token panic"}, true},
        {{.auto_send = true, .attach_account = true}, 200, {"Bearer tok-c panic"}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(diag::write_diagnostics_settings(c.choices));
        status = c.status;
        calls.seen.clear();
        AccountLink a = start_account("en");
        // The news and the profile, then the report when it went.
        for (size_t i = 0; i < 2 + c.seen.size(); ++i)
            apply_service_message(a, next(a.rx));
        EXPECT_EQ(calls.all(), c.seen);
        EXPECT_FALSE(a.crash_sending);
        EXPECT_EQ(diag::read_pending_report().has_value(), c.kept);
    }
    take_log();
}

// A report goes once while it is being sent; without a report nothing goes.
TEST_F(BackgroundRequests, AReportIsSentOnceAndOnlyWhenThereIsOne) {
    server.http.Post("/api/jeu/crash", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content("{}", "application/json");
    });
    server.start();
    auto channel = base::unbounded<ServiceMessage>();
    AccountLink a;
    a.rx = std::move(channel.rx);
    a.link = ServiceLink(std::move(channel.tx));
    submit_crash_report(a);
    EXPECT_FALSE(a.crash_sending);
    diag::Record record;
    record.kind = "panic";
    record.summary = "boom";
    a.pending_crash = record;
    submit_crash_report(a);
    EXPECT_TRUE(a.crash_sending);
    submit_crash_report(a);  // still on its way: not again
    apply_service_message(a, next(a.rx));
    EXPECT_FALSE(a.crash_sending);
    EXPECT_EQ(calls.all().size(), 1u);
}

TEST_F(BackgroundRequests, WhatThePlayerPutsOnWhileSignedInIsSentAndARefusalUndoesIt) {
    bool owned = true;
    server.http.Post("/api/jeu/equiper", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        if (owned) {
            res.set_content(R"({"id":"u1","cosmetiques":{"equipes":{"chapeau":"hat_red_cap"}}})",
                            "application/json");
        } else {
            res.status = 403;
            res.set_content(R"({"erreur":"nonPossede"})", "application/json");
        }
    });
    server.start();
    AccountLink a;
    auto channel = base::unbounded<ServiceMessage>();
    a.rx = std::move(channel.rx);
    a.link = ServiceLink(std::move(channel.tx));
    a.account.token = "tok-w";
    a.account.profile = Profile{.id = "u1"};

    // Nothing changed, nothing sent; a second poll after the change sends nothing more. The reply
    // is read only after both polls have run: a poll drains the replies that have arrived, and on
    // a busy machine the service may answer between two polls.
    poll_account(a);
    cosmetics::equipped_from_pairs(a.worn, {{"chapeau", "hat_red_cap"}});
    poll_account(a);
    apply_service_message(a, next(a.rx));
    poll_account(a);
    EXPECT_EQ(
        calls.all(),
        (std::vector<std::string>{
            R"(POST /api/jeu/equiper [Bearer tok-w] accept {"emplacement":"chapeau","id":"hat_red_cap"})"}));
    EXPECT_EQ(a.account.profile->cosmetiques.equipes.at("chapeau"), "hat_red_cap");

    // Taken off, but the service refuses: the profile's set comes back.
    owned = false;
    cosmetics::equipped_from_pairs(a.worn, {});
    poll_account(a);
    apply_service_message(a, next(a.rx));
    EXPECT_EQ(calls.all().back(),
              R"(POST /api/jeu/equiper [Bearer tok-w] accept {"emplacement":"chapeau","id":null})");
    EXPECT_EQ(a.worn.chapeau, "hat_red_cap");
    poll_account(a);
    EXPECT_EQ(calls.all().size(), 2u);
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Tovalin: You don't own this item."), std::string::npos) << lines[0];

    // Signed out, a change stays on this computer.
    start_sign_out(a, std::string("gone"));
    cosmetics::equipped_from_pairs(a.worn, {{"chapeau", "hat_red_cap"}});
    poll_account(a);
    EXPECT_EQ(calls.all().size(), 2u);
}

// A refused equip puts back what the account's profile wears; a refused profile read leaves what
// the player wears alone. Either way the service did answer.
TEST(ServiceReplies, OnlyARefusedEquipPutsBackWhatTheProfileWears) {
    struct Case {
        const char* name;
        bool equip;
        std::optional<std::string> worn_after;
    };
    const Case cases[] = {{"profile", false, std::nullopt}, {"equip", true, "hat_red_cap"}};
    for (const Case& c : cases) {
        AccountLink a;
        a.account.token = "tok";
        a.account.profile = Profile{.id = "u1"};
        a.account.profile->cosmetiques.equipes["chapeau"] = "hat_red_cap";
        a.account.busy = true;
        const ServiceResult<Profile> refused = std::unexpected(ServiceError{Refused{"no", 403}});
        if (c.equip)
            apply_service_message(a, EquipReply{refused});
        else
            apply_service_message(a, ProfileReply{refused});
        EXPECT_EQ(a.worn.chapeau, c.worn_after) << c.name;
        EXPECT_EQ(a.account.busy, !c.equip) << c.name;
        EXPECT_FALSE(a.account.offline) << c.name;
        EXPECT_EQ(a.account.token, "tok") << c.name;
    }
}

TEST_F(BackgroundRequests, QuittingWithRequestsRunningLosesTheirAnswers) {
    server.http.Get("/api/jeu/actualites", [&](const httplib::Request& req, httplib::Response& res) {
        calls.add(req);
        res.set_content("[]", "application/json");
    });
    server.start();
    {
        auto channel = base::unbounded<ServiceMessage>();
        ServiceLink link(std::move(channel.tx));
        link.news("en");
    }
    ASSERT_TRUE(calls.wait_for(1));
}

}  // namespace
}  // namespace mf::launcher
