#include "launcher/service/sign_in.h"

#include <sodium.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/json.h"
#include "base/log.h"
#include "base/thread.h"
#include "fmt/format.h"
#include "launcher/service/service.h"

namespace mf::launcher {
namespace {

constexpr size_t kMaxSignInReply = size_t{1} << 20;
constexpr int kToleratedFailures = 6;

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string secret_body(const std::string& secret) {
    std::string out;
    base::json::Writer w(out, false);
    w.begin_object();
    w.key("secret");
    w.string(secret);
    w.end_object();
    return out;
}

bool cancelled(const CancelFlag& cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

}  // namespace

std::string base64url(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(acc >> bits) & 63]);
        }
    }
    if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
    return out;
}

std::string sha256_hex(std::string_view text) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> d{};
    crypto_hash_sha256(d.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::string out;
    for (unsigned char b : d)
        out += fmt::format("{:02x}", b);
    return out;
}

std::string pairing_code(std::string_view challenge) {
    const std::string input = std::string(kPairingPrefix) + std::string(challenge);
    std::array<unsigned char, crypto_hash_sha256_BYTES> d{};
    crypto_hash_sha256(d.data(), reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::string code;
    for (int k = 0; k < 8; ++k) {
        if (k == 4) code.push_back('-');
        code.push_back(kPairingAlphabet[d[size_t(k)] & 31]);
    }
    return code;
}

std::string sign_in_time_left(double started, double now) {
    int64_t left = int64_t(kSignInLifetime);
    if (now >= started)
        left = std::max<int64_t>(0, int64_t(kSignInLifetime) - int64_t(std::floor(now - started)));
    return fmt::format("{}:{:02}", left / 60, left % 60);
}

PollClock real_poll_clock() {
    return {&steady_seconds,
            [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }};
}

SignInOutcome wait_browser_sign_in(const std::string& secret, const CancelFlag& cancel,
                                   const PollClock& clock) {
    const double start = clock.now();
    bool first = true;
    int failures = 0;
    const std::string host = site_name();
    for (;;) {
        const double now = clock.now();
        if (now >= start && now - start >= kSignInLifetime) return signin::Expired{};
        if (!first) {
            // Two seconds between requests, a cancel seen within 0.2 s.
            for (int i = 0; i < 10; ++i) {
                if (cancelled(cancel)) return signin::Cancelled{};
                clock.sleep(0.2);
            }
        }
        if (cancelled(cancel)) return signin::Cancelled{};
        first = false;
        auto raw = service_exchange(
            {"POST", "/api/jeu/connexion/attente", std::nullopt, secret_body(secret), false});
        if (!raw) {
            const auto* u = std::get_if<Unreachable>(&raw.error());
            const std::string text = u ? u->text : std::string("no answer");
            if (++failures > kToleratedFailures) return signin::Unreachable{text};
            continue;
        }
        if (raw->status >= 400) {
            if (raw->status == 429) continue;
            if (raw->status == 410) return signin::Expired{};
            return signin::Failed{fmt::format("{} refused the sign-in ({}).", host, raw->status)};
        }
        std::string_view body = raw->body;
        if (body.size() > kMaxSignInReply) body = body.substr(0, kMaxSignInReply);
        auto reply = read_reply(body);
        if (!reply)
            return signin::Failed{fmt::format("Unexpected answer from {}: {}", host, reply.error().chain())};
        if (reply->statut == "attente") {
            failures = 0;
            continue;
        }
        if (reply->statut == "expire") return signin::Expired{};
        if (reply->statut == "ok" && reply->jeton)
            return signin::Confirmed{Session{std::move(*reply->jeton), std::move(reply->profil)}};
        return signin::Failed{fmt::format("Unexpected sign-in state \"{}\".", reply->statut)};
    }
}

std::variant<account::Waiting, std::string> start_browser_sign_in(double now, const PollClock& clock) {
    std::string bytes(32, '\0');
    if (::getrandom(bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return fmt::format("Random generator unavailable (0x{:x}).", unsigned(errno));
    std::string secret = base64url(bytes);
    const std::string challenge = sha256_hex(secret);
    account::Waiting w;
    w.url = site_base() + "/link?demande=" + challenge;
    auto channel = base::bounded<SignInOutcome>(1);
    w.outcomes = std::move(channel.rx);
    w.cancel = std::make_shared<std::atomic<bool>>(false);
    auto handle = spawn_named("tovalin-signin", [tx = std::move(channel.tx), secret = std::move(secret),
                                                 cancel = w.cancel, clock]() mutable {
        // A closed channel means the page moved on: the outcome is dropped.
        (void)tx.try_send(wait_browser_sign_in(secret, cancel, clock));
    });
    if (!handle) return handle.error().chain();
    handle->detach();
    if (auto opened = open_in_browser(w.url); !opened) {
        base::log("Tovalin sign-in: {}", opened.error());
        w.browser_error = opened.error();
    }
    w.code = pairing_code(challenge);
    w.started = now;
    return w;
}

}  // namespace mf::launcher
