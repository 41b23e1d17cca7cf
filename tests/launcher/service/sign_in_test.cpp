#include "launcher/service/sign_in.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>
#include <set>

#include "launcher/fixture.h"
#include "launcher/service/service.h"

namespace mf::launcher {
namespace {

using testing::TestServer;

// A clock that only moves when the loop sleeps (in whole milliseconds, so that sums are exact),
// with a hook after every sleep.
struct FakeClock {
    int64_t ms = 0;
    double slept = 0.0;
    std::function<void()> after_sleep;
    PollClock clock() {
        return {[this] { return 1000.0 + double(ms) / 1000.0; },
                [this](double seconds) {
                    ms += std::llround(seconds * 1000.0);
                    slept = double(ms) / 1000.0;
                    if (after_sleep) after_sleep();
                }};
    }
};

// The service's side of the poll: each request takes the next scripted answer (the last repeats).
struct PollServer {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> script;
    std::vector<httplib::Request> seen;
    TestServer server;
    size_t count() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
    void start() {
        server.http.Post("/api/jeu/connexion/attente",
                         [this](const httplib::Request& req, httplib::Response& res) {
                             std::lock_guard lock(mutex);
                             const auto& [status, body] = script[std::min(seen.size(), script.size() - 1)];
                             seen.push_back(req);
                             res.status = status;
                             res.set_content(body, "application/json");
                         });
        server.start();
    }
};

constexpr const char* kAttente = R"({"statut":"attente"})";

TEST(SignIn, SecretChallengeAndPairingCodeHaveTheirShapes) {
    // RFC 4648 section 10 vectors, unpadded, and the url-safe letters.
    EXPECT_EQ(base64url(""), "");
    EXPECT_EQ(base64url("f"), "Zg");
    EXPECT_EQ(base64url("fo"), "Zm8");
    EXPECT_EQ(base64url("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64url("\xfb\xff"), "-_8");
    EXPECT_EQ(base64url(std::string(32, '\xff')).size(), 43u);
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::set<char> alphabet(kPairingAlphabet.begin(), kPairingAlphabet.end());
    EXPECT_EQ(alphabet.size(), 32u);
    for (char banned : std::string("IO01"))
        EXPECT_FALSE(alphabet.count(banned)) << banned;
    EXPECT_EQ(kPairingPrefix.size(), 13u);
    for (int i = 0; i < 50; ++i) {
        const std::string challenge = sha256_hex(std::to_string(i));
        const std::string code = pairing_code(challenge);
        ASSERT_EQ(code.size(), 9u);
        EXPECT_EQ(code[4], '-');
        for (size_t k = 0; k < 9; ++k)
            if (k != 4) EXPECT_TRUE(alphabet.count(code[k])) << code;
        EXPECT_EQ(pairing_code(challenge), code);
    }
    // The code takes the low five bits of each digest byte.
    const std::string challenge = sha256_hex("x");
    const std::string d = [&] {
        std::string in = std::string(kPairingPrefix) + challenge, hex = sha256_hex(in), bytes;
        for (size_t i = 0; i < 16; i += 2)
            bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }();
    std::string expected;
    for (int k = 0; k < 8; ++k) {
        if (k == 4) expected += '-';
        expected += kPairingAlphabet[static_cast<unsigned char>(d[size_t(k)]) & 31];
    }
    EXPECT_EQ(pairing_code(challenge), expected);
}

TEST(SignIn, TimeLeftCountsDownTenMinutes) {
    const struct {
        double now;
        const char* shown;
    } cases[] = {{100, "10:00"}, {101, "9:59"}, {100.9, "10:00"}, {159, "9:01"},
                 {700, "0:00"},  {900, "0:00"}, {99, "10:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(sign_in_time_left(100, c.now), c.shown) << c.now;
}

TEST(SignIn, WaitingTwiceThenConfirmedSignsInWithTheSecret) {
    PollServer service;
    service.script = {{200, kAttente},
                      {200, kAttente},
                      {200, R"({"statut":"ok","jeton":"tok-9","profil":{"id":"u9","pseudo":"Rin"}})"}};
    service.start();
    FakeClock fake;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const SignInOutcome out = wait_browser_sign_in("s3cret", cancel, fake.clock());
    const auto* confirmed = std::get_if<signin::Confirmed>(&out);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->session.token, "tok-9");
    ASSERT_TRUE(confirmed->session.profile);
    EXPECT_EQ(confirmed->session.profile->pseudo, "Rin");
    // At once, then two seconds apart.
    EXPECT_DOUBLE_EQ(fake.slept, 4.0);
    ASSERT_EQ(service.count(), 3u);
    for (const httplib::Request& req : service.seen) {
        EXPECT_EQ(req.body, R"({"secret":"s3cret"})");
        EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
        EXPECT_FALSE(req.has_header("Authorization"));
        EXPECT_NE(req.get_header_value("Accept"), "application/json");
    }
}

TEST(SignIn, EachAnswerEndsTheRequestItsOwnWay) {
    ::unsetenv("TOVALIN_SITE");
    struct Case {
        int status;
        std::string body;
        std::string outcome;  // "expired", "confirmed:<token>|<profile>", or the failure text's start
    };
    const Case cases[] = {
        {410, "", "expired"},
        {200, R"({"statut":"expire"})", "expired"},
        {404, "{}", "tovalin.invalid refused the sign-in (404)."},
        {500, R"({"erreur":"x"})", "tovalin.invalid refused the sign-in (500)."},
        {200, R"({"statut":"ok"})", "Unexpected sign-in state \"ok\"."},
        {200, R"({"statut":"ok","jeton":null})", "Unexpected sign-in state \"ok\"."},
        {200, R"({"statut":"OK","jeton":"t"})", "Unexpected sign-in state \"OK\"."},
        {200, R"({"statut":"plus tard"})", "Unexpected sign-in state \"plus tard\"."},
        {200, "<html>", "Unexpected answer from tovalin.invalid: "},
        {200, R"({"statut":"attente"} x)", "Unexpected answer from tovalin.invalid: "},
        {200, R"({"jeton":"t"})", "Unexpected answer from tovalin.invalid: "},
        {200, R"({"statut":"ok","statut":"ok","jeton":"t"})", "Unexpected answer from tovalin.invalid: "},
        {200, R"({"statut":"ok","jeton":"t"})", "confirmed:t|"},
        {200, R"(["ok","t2",null])", "confirmed:t2|"},
    };
    for (const Case& c : cases) {
        PollServer service;
        service.script = {{c.status, c.body}};
        service.start();
        FakeClock fake;
        const SignInOutcome out =
            wait_browser_sign_in("s", std::make_shared<std::atomic<bool>>(false), fake.clock());
        std::string got;
        if (std::holds_alternative<signin::Expired>(out)) got = "expired";
        if (auto* f = std::get_if<signin::Failed>(&out)) got = f->text;
        if (auto* k = std::get_if<signin::Confirmed>(&out))
            got = "confirmed:" + k->session.token + "|" + (k->session.profile ? k->session.profile->id : "");
        EXPECT_TRUE(got.starts_with(c.outcome)) << c.status << " " << c.body << " -> " << got;
        EXPECT_EQ(service.count(), 1u) << c.body;
    }
}

TEST(SignIn, TransportFailuresAreToleratedSixInARowAndThrottlingNever) {
    PollServer service;
    service.script = {{200, kAttente}};
    service.start();
    const std::string live = service.server.base();
    const std::string dead = "http://127.0.0.1:1";
    // Requests 1-6 fail, 7 waits, 8-13 fail, 14 confirms: the request goes on.
    FakeClock fake;
    int request = 1;
    auto aim = [&] {
        ::setenv("TOVALIN_API",
                 (request <= 6 || (request >= 8 && request <= 13)) ? dead.c_str() : live.c_str(), 1);
    };
    aim();
    fake.after_sleep = [&] {
        // Ten sleeps of 0.2 s lie between two requests.
        if (fake.ms % 2000 == 0) {
            ++request;
            aim();
            if (request == 14) {
                std::lock_guard lock(service.mutex);
                service.script = {{200, R"({"statut":"ok","jeton":"late"})"}};
            }
        }
    };
    SignInOutcome out = wait_browser_sign_in("s", std::make_shared<std::atomic<bool>>(false), fake.clock());
    ASSERT_TRUE(std::holds_alternative<signin::Confirmed>(out));
    EXPECT_EQ(request, 14);

    // Seven in a row end it, with the client's text.
    ::setenv("TOVALIN_API", dead.c_str(), 1);
    FakeClock seven;
    out = wait_browser_sign_in("s", std::make_shared<std::atomic<bool>>(false), seven.clock());
    const auto* u = std::get_if<signin::Unreachable>(&out);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->text.empty());
    EXPECT_DOUBLE_EQ(seven.slept, 12.0);

    // 429 forever, and waiting forever, both run the ten minutes out.
    ::setenv("TOVALIN_API", live.c_str(), 1);
    for (const char* body : {"{}", kAttente}) {
        {
            std::lock_guard lock(service.mutex);
            service.script = {{std::string(body) == "{}" ? 429 : 200, body}};
            service.seen.clear();
        }
        FakeClock slow;
        out = wait_browser_sign_in("s", std::make_shared<std::atomic<bool>>(false), slow.clock());
        EXPECT_TRUE(std::holds_alternative<signin::Expired>(out)) << body;
        // Asked at 0, 2, … 600 s: the limit is checked before each wait.
        EXPECT_EQ(service.count(), 301u) << body;
    }
}

TEST(SignIn, ACancelIsSeenWithinAFifthOfASecond) {
    PollServer service;
    service.script = {{200, kAttente}};
    service.start();
    FakeClock fake;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    fake.after_sleep = [&] {
        if (fake.ms > 500) cancel->store(true);
    };
    const SignInOutcome out = wait_browser_sign_in("s", cancel, fake.clock());
    EXPECT_TRUE(std::holds_alternative<signin::Cancelled>(out));
    EXPECT_NEAR(fake.slept, 0.6, 1e-9);
    EXPECT_EQ(service.count(), 1u);
}

// Without a browser the wait still starts, keeping why the browser did not open, which the page
// shows with the address to open by hand.
TEST(SignIn, ABrowserThatDoesNotOpenIsKeptForThePage) {
    ::setenv("TOVALIN_SITE", "http://127.0.0.1:9/site", 1);
    ::setenv("TOVALIN_API", "http://127.0.0.1:9", 1);
    set_browser_opener([](const std::string&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("xdg-open is missing"));
    });
    auto started = start_browser_sign_in(50.0);
    auto* w = std::get_if<account::Waiting>(&started);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->browser_error, "xdg-open is missing");
    w->cancel->store(true);
    set_browser_opener([](const std::string&) -> std::expected<void, std::string> { return {}; });
    auto fine = start_browser_sign_in(51.0);
    ASSERT_TRUE(std::holds_alternative<account::Waiting>(fine));
    EXPECT_FALSE(std::get<account::Waiting>(fine).browser_error);
    std::get<account::Waiting>(fine).cancel->store(true);
    set_browser_opener(nullptr);
    ::unsetenv("TOVALIN_SITE");
    ::unsetenv("TOVALIN_API");
}

TEST(SignIn, StartingOpensTheSitesLinkPageWithTheSecretsHash) {
    PollServer service;
    service.script = {{200, R"({"statut":"ok","jeton":"t"})"}};
    service.start();
    ::setenv("TOVALIN_SITE", "http://127.0.0.1:9/site", 1);
    std::vector<std::string> opened;
    std::mutex m;
    set_browser_opener([&](const std::string& url) -> std::expected<void, std::string> {
        std::lock_guard lock(m);
        opened.push_back(url);
        return {};
    });
    auto started = start_browser_sign_in(50.0);
    auto* w = std::get_if<account::Waiting>(&started);
    ASSERT_TRUE(w);
    auto outcome = w->outcomes.recv_timeout(std::chrono::seconds(20));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<signin::Confirmed>(*outcome));
    ASSERT_EQ(service.count(), 1u);
    const std::string body = service.seen[0].body;
    const std::string secret = body.substr(11, body.size() - 13);
    EXPECT_EQ(secret.size(), 43u);
    EXPECT_EQ(secret.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    const std::string challenge = sha256_hex(secret);
    {
        std::lock_guard lock(m);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], "http://127.0.0.1:9/site/link?demande=" + challenge);
        // The secret itself never reaches the browser.
        EXPECT_EQ(opened[0].find(secret), std::string::npos);
    }
    EXPECT_EQ(w->url, opened[0]);
    EXPECT_EQ(w->code, pairing_code(challenge));
    EXPECT_DOUBLE_EQ(w->started, 50.0);
    set_browser_opener(nullptr);
    ::unsetenv("TOVALIN_SITE");
}

}  // namespace
}  // namespace mf::launcher
