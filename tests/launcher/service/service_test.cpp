#include "launcher/service/service.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "launcher/fixture.h"
#include "launcher/service/records.h"

namespace mf::launcher {
namespace {

using testing::TestServer;

// What the server saw of the last request.
struct Seen {
    std::mutex mutex;
    std::string agent, authorization, accept, content_type, host, body, method, path;
    bool has_authorization = false;
    bool has_extra = false;
};

void record(Seen& seen, const httplib::Request& req) {
    std::lock_guard lock(seen.mutex);
    seen.agent = req.get_header_value("User-Agent");
    seen.has_authorization = req.has_header("Authorization");
    seen.has_extra = req.has_header("X-Extra");
    seen.authorization = req.get_header_value("Authorization");
    seen.accept = req.get_header_value("Accept");
    seen.content_type = req.get_header_value("Content-Type");
    seen.host = req.get_header_value("Host");
    seen.body = req.body;
    seen.method = req.method;
    seen.path = req.path;
}

ServiceResult<Profile> get_profile(std::string_view path) {
    return call_service<Profile>("GET", path, std::string("tok-1"), std::nullopt);
}

TEST(ServiceClient, EveryStatusGivesItsFailure) {
    TestServer server;
    auto answer = [&](const char* path, int status, std::string body, const char* type) {
        server.http.Get(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, type);
        });
    };
    answer("/ok", 200, R"(  {"id":"u1","pseudo":"Rin"} )", "application/json");
    answer("/expired", 401, R"({"erreur":"jeton"})", "application/json");
    answer("/forbidden", 403, R"({"erreur":"interdit"})", "application/json");
    answer("/busy", 429, R"({"erreur":"trop"})", "application/json");
    answer("/html", 500, "<html><body>Internal error</body></html>", "text/html");
    answer("/no-word", 503, R"({"erreur":null})", "application/json");
    answer("/empty", 200, "", "application/json");
    answer("/nothing", 204, "", "application/json");
    answer("/trailing", 200, R"({"id":"u1"} and more)", "application/json");
    answer("/shape", 200, R"({"pseudo":"x"})", "application/json");
    server.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/ok");
        res.set_content("<a href=/ok>moved</a>", "text/html");
    });
    server.start();

    auto ok = get_profile("/ok");
    ASSERT_TRUE(ok) << ok.error().index();
    EXPECT_EQ(ok->pseudo, "Rin");

    struct Case {
        const char* path;
        ServiceError error;
    };
    const Case cases[] = {
        {"/expired", Expired{}},
        {"/forbidden", Refused{"interdit", 403}},
        {"/busy", Refused{"trop", 429}},
        {"/html", Refused{"500", 500}},
        {"/no-word", Refused{"503", 503}},
        {"/empty", Refused{"json: EOF while parsing a value at line 1 column 0", 200}},
        {"/nothing", Refused{"json: EOF while parsing a value at line 1 column 0", 200}},
        {"/trailing", Refused{"json: trailing characters at line 1 column 13", 200}},
        {"/shape", Refused{"json: missing field `id` at line 1 column 14", 200}},
        // Not followed: the redirect's own page is read as the reply.
        {"/moved", Refused{"json: expected value at line 1 column 1", 200}},
    };
    for (const Case& c : cases) {
        auto r = get_profile(c.path);
        ASSERT_FALSE(r) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
    }
}

TEST(ServiceClient, TheServerSeesTheAgentTheTokenAndACompactBody) {
    TestServer server;
    Seen seen;
    server.http.Post("/api/jeu/equiper", [&](const httplib::Request& req, httplib::Response& res) {
        record(seen, req);
        res.set_content(R"({"id":"u1"})", "application/json");
    });
    server.http.Get("/api/jeu/profil", [&](const httplib::Request& req, httplib::Response& res) {
        record(seen, req);
        res.set_content(R"({"id":"u1"})", "application/json");
    });
    server.start();

    auto r = call_service<Profile>("POST", "/api/jeu/equiper", std::string("secret-token"),
                                   std::string(R"({"emplacement":"skin","id":null})"));
    ASSERT_TRUE(r);
    {
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.agent, "Tovalin/0.1.0");
        EXPECT_EQ(seen.authorization, "Bearer secret-token");
        EXPECT_EQ(seen.accept, "application/json");
        EXPECT_EQ(seen.content_type, "application/json");
        EXPECT_EQ(seen.body, R"({"emplacement":"skin","id":null})");
        EXPECT_EQ(seen.host, "127.0.0.1:" + std::to_string(server.port()));
    }

    // No token, no Authorization; TOVALIN_HOST is announced instead of the address's host.
    ::setenv("TOVALIN_HOST", "tovalin.example", 1);
    auto g = call_service<Profile>("GET", "/api/jeu/profil", std::nullopt, std::nullopt);
    ::unsetenv("TOVALIN_HOST");
    ASSERT_TRUE(g);
    {
        std::lock_guard lock(seen.mutex);
        EXPECT_FALSE(seen.has_authorization);
        EXPECT_EQ(seen.host, "tovalin.example");
        EXPECT_EQ(seen.method, "GET");
    }

    // A value that would break the header into two is not sent.
    ::setenv("TOVALIN_HOST", "a.example\r\nX-Extra: 1", 1);
    auto broken =
        call_service<Profile>("GET", "/api/jeu/profil", std::string("t\r\nX-Extra: 2"), std::nullopt);
    ::unsetenv("TOVALIN_HOST");
    ASSERT_TRUE(broken);
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.host, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_FALSE(seen.has_authorization);
    EXPECT_FALSE(seen.has_extra);
}

TEST(ServiceClient, RepliesPastTheirCapAreRefused) {
    TestServer server;
    constexpr size_t kReplyCap = size_t{8} << 20, kErrorCap = 65536;
    // Well-formed JSON, one byte a name past 8 MiB.
    const std::string big = R"({"id":")" + std::string(kReplyCap, 'a') + R"("})";
    const std::string fits = R"({"id":")" + std::string(kReplyCap - 12, 'a') + R"("})";
    server.http.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/json");
    });
    server.http.Get("/fits", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(fits, "application/json");
    });
    // An error body is read only to 64 KiB: the word past it is never seen.
    server.http.Get("/long-error", [](const httplib::Request&, httplib::Response& res) {
        res.status = 400;
        res.set_content(R"({"pad":")" + std::string(kErrorCap, ' ') + R"(","erreur":"trop"})",
                        "application/json");
    });
    server.start();

    auto r = get_profile("/big");
    ASSERT_FALSE(r);
    const auto* refused = std::get_if<Refused>(&r.error());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200);
    EXPECT_TRUE(refused->message.starts_with("json: ")) << refused->message;
    auto f = get_profile("/fits");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id.size(), kReplyCap - 12);
    auto e = get_profile("/long-error");
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), ServiceError(Refused{"400", 400}));
}

TEST(ServiceClient, NoAnswerIsUnreachable) {
    // A port that was just closed: nobody listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    // A peer that takes the request and closes the connection without a word.
    const int hangs_up = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(hangs_up, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
    ASSERT_EQ(::listen(hangs_up, 1), 0);
    len = sizeof peer;
    ::getsockname(hangs_up, reinterpret_cast<sockaddr*>(&peer), &len);
    std::thread closer([hangs_up] {
        const int c = ::accept(hangs_up, nullptr, nullptr);
        if (c < 0) return;
        // The whole request is read first, so that the close is a plain end of the stream.
        std::string got;
        char buf[4096];
        while (got.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        ::close(c);
    });
    const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(peer.sin_port));

    struct Case {
        std::string api;
        const char* text;  // the start of the description
    };
    const Case cases[] = {
        {closed, "Failed to connect"},
        {silent, "Empty reply from server"},
        // Plain HTTP leaves the machine for no one.
        {"http://example.com", "plain HTTP is only used for this machine"},
        {"ftp://127.0.0.1", "Protocol \"ftp\" not supported"},
        // The default address names no service and is never looked up.
        {"", "Could not resolve host: tovalin.invalid"},
    };
    for (const Case& c : cases) {
        ::setenv("TOVALIN_API", c.api.c_str(), 1);
        auto r = get_profile("/api/jeu/profil");
        ASSERT_FALSE(r) << c.api;
        const auto* u = std::get_if<Unreachable>(&r.error());
        ASSERT_TRUE(u) << c.api;
        EXPECT_TRUE(u->text.starts_with(c.text)) << c.api << ": " << u->text;
    }
    ::unsetenv("TOVALIN_API");
    closer.join();
    ::close(hangs_up);
}

// The reserved name "invalid" and every name under it are refused before any lookup; a name that
// only ends in the same letters is not.
TEST(ServiceClient, ReservedNamesAreNeverLookedUp) {
    const struct {
        const char* url;
        const char* error;  // empty: accepted, with the scheme https
    } cases[] = {
        {"https://invalid", "Could not resolve host: invalid"},
        {"https://tovalin.invalid/api", "Could not resolve host: tovalin.invalid"},
        {"https://a.b.invalid", "Could not resolve host: a.b.invalid"},
        {"https://notinvalid", ""},
        {"https://invalid.example", ""},
    };
    for (const auto& c : cases) {
        const auto scheme = address_scheme(c.url);
        if (*c.error) {
            ASSERT_FALSE(scheme) << c.url;
            EXPECT_EQ(scheme.error(), c.error);
        } else {
            ASSERT_TRUE(scheme) << c.url << ": " << scheme.error();
            EXPECT_EQ(*scheme, "https");
        }
    }
}

// A header value may hold spaces but no control character (it would start another header).
TEST(ServiceClient, HeaderValuesRefuseControlCharacters) {
    EXPECT_TRUE(header_safe("Bearer a b"));
    EXPECT_TRUE(header_safe("tovalin.example"));
    EXPECT_TRUE(header_safe(""));
    EXPECT_FALSE(header_safe("a\x1f"));
    EXPECT_FALSE(header_safe("a\tb"));
    EXPECT_FALSE(header_safe("a\r\nX-Extra: 1"));
    EXPECT_FALSE(header_safe("\xff\xfe"));  // not UTF-8
}

TEST(ServiceClient, AddressesComeFromTheEnvironmentAtEachCall) {
    ::unsetenv("TOVALIN_API");
    ::unsetenv("TOVALIN_SITE");
    EXPECT_EQ(api_base(), kDefaultServiceBase);
    ::setenv("TOVALIN_API", "", 1);
    EXPECT_EQ(api_base(), kDefaultServiceBase);
    ::setenv("TOVALIN_API", "http://127.0.0.1:9", 1);
    ::setenv("TOVALIN_SITE", "https://site.example:8443", 1);
    EXPECT_EQ(api_base(), "http://127.0.0.1:9");
    EXPECT_EQ(site_base(), "https://site.example:8443");
    EXPECT_EQ(site_name(), "site.example");
    ::unsetenv("TOVALIN_API");
    ::unsetenv("TOVALIN_SITE");
    EXPECT_EQ(site_name(), "tovalin.invalid");
}

TEST(ServiceClient, ATrailingSlashDoublesTheSlashBeforeThePath) {
    TestServer server;
    Seen seen;
    server.http.Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        record(seen, req);
        res.set_content(R"({"id":"u"})", "application/json");
    });
    server.start();
    ::setenv("TOVALIN_API", (server.base() + "/").c_str(), 1);
    ASSERT_TRUE(get_profile("/api/jeu/profil"));
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.path, "//api/jeu/profil");
}

TEST(ServiceClient, OnlyWebAddressesReachTheBrowser) {
    std::vector<std::string> opened;
    set_browser_opener([&](const std::string& a) -> std::expected<void, std::string> {
        opened.push_back(a);
        return {};
    });
    for (const char* refused :
         {"HTTPS://site.example", "ftp://site.example", "file:///etc/passwd", "site.example"}) {
        auto r = open_in_browser(refused);
        ASSERT_FALSE(r) << refused;
        EXPECT_EQ(r.error(), std::string("Refusing to open ") + refused);
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(open_in_browser("https://site.example/account"));
    EXPECT_TRUE(open_in_browser("http://127.0.0.1:1/signup"));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://site.example/account", "http://127.0.0.1:1/signup"}));
    set_browser_opener(nullptr);
}

}  // namespace
}  // namespace mf::launcher
