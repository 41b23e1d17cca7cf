#pragma once
// Browser sign-in: the launcher makes a one-time secret, opens the service's site on a page that
// carries only the secret's SHA-256 (the challenge), and shows a pairing code derived from it so
// the player can tell the page is this launcher's. A "tovalin-signin" thread asks the service
// every two seconds, with the secret, whether the player confirmed; a request lives ten minutes.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/channel.h"
#include "launcher/service/records.h"

namespace mf::launcher {

namespace signin {
struct Cancelled {};
struct Expired {};
struct Unreachable {
    std::string text;
};
struct Failed {
    std::string text;
};
struct Confirmed {
    Session session;
};
}  // namespace signin
using SignInOutcome =
    std::variant<signin::Cancelled, signin::Expired, signin::Unreachable, signin::Failed, signin::Confirmed>;

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The sign-in state. `Waiting` holds the request under way (the secret stays in its thread).
namespace account {
struct Checking {};
struct SignedOut {
    std::optional<std::string> message;
};
struct Waiting {
    base::Receiver<SignInOutcome> outcomes;
    std::string code;
    std::string url;
    double started = 0;  // monotonic seconds
    CancelFlag cancel;
    // Why the browser could not be opened on the page, when it could not: the page then gives
    // the address to open by hand.
    std::optional<std::string> browser_error;
};
struct SignedIn {};
struct Offline {};
}  // namespace account
using AccountCase = std::variant<account::Checking, account::SignedOut, account::Waiting, account::SignedIn,
                                 account::Offline>;

// Must equal the service's: the site shows the same code from the challenge alone.
inline constexpr std::string_view kPairingPrefix = "tovalin-pair:";
inline constexpr std::string_view kPairingAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr double kSignInLifetime = 600.0;

// Unpadded base64url (RFC 4648 section 5).
std::string base64url(std::string_view bytes);
// 64 lower-case hex digits of SHA-256(text).
std::string sha256_hex(std::string_view text);
// "ABCD-EFGH": eight characters of the pairing alphabet from SHA-256(prefix + challenge).
std::string pairing_code(std::string_view challenge);
// The time left of a request started at `started`, as "m:ss" (10:00 … 0:00).
std::string sign_in_time_left(double started, double now);

// Time and sleep of the poll loop; tests wait no real seconds.
struct PollClock {
    std::function<double()> now;
    std::function<void(double seconds)> sleep;
};
PollClock real_poll_clock();

// The blocking poll loop of one request.
SignInOutcome wait_browser_sign_in(const std::string& secret, const CancelFlag& cancel,
                                   const PollClock& clock = real_poll_clock());

// Makes the secret, starts the poll thread and opens the browser; the waiting state, or why it
// could not start. `now` is the monotonic time the request starts at.
std::variant<account::Waiting, std::string> start_browser_sign_in(double now,
                                                                  const PollClock& clock = real_poll_clock());

}  // namespace mf::launcher
