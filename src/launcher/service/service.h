#pragma once
// The one way the launcher talks to the account service: addresses from the environment (read
// at every call), a fresh HTTP client per exchange (connect within 6 s, at most 15 s per wait
// for data, no redirects, no proxy, TLS 1.2 or newer with the system's roots), JSON bodies, and
// three failures the callers see. Every call blocks its thread; only background threads call.
// Plain HTTP is taken only for loopback hosts (a local test server); anything else must be https.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/json.h"

namespace mf::launcher {

// The service answered 401: the session is no longer valid.
struct Expired {
    friend bool operator==(const Expired&, const Expired&) = default;
};
// No answer with a status arrived; the text is the HTTP client's description.
struct Unreachable {
    std::string text;
    friend bool operator==(const Unreachable&, const Unreachable&) = default;
};
// The service refused (status 400 or more but 401), or its answer was not the expected JSON
// ("json: …" with status 200).
struct Refused {
    std::string message;
    uint16_t status = 0;
    friend bool operator==(const Refused&, const Refused&) = default;
};
using ServiceError = std::variant<Expired, Unreachable, Refused>;

template <class T>
using ServiceResult = std::expected<T, ServiceError>;

inline constexpr std::string_view kUserAgent = "Tovalin/0.1.0";

// Sets what every exchange of ours asks of a libcurl handle (`curl` is a CURL*): only `scheme`,
// no signals, errors into `errors` (CURL_ERROR_SIZE bytes), our user agent, TLS 1.2 or newer with
// the peer and its host name checked, and no proxy.
void set_common_transport(void* curl, const std::string& scheme, char* errors);
// Starts libcurl once in the process, before the first handle of any exchange.
void init_curl_once();
// No account service exists for this build: the default address names none (".invalid" never
// resolves), so without TOVALIN_API the launcher is simply offline.
inline constexpr std::string_view kDefaultServiceBase = "https://tovalin.invalid";
inline constexpr size_t kMaxReplyBytes = size_t{8} << 20;
inline constexpr size_t kMaxErrorBodyBytes = size_t{64} << 10;

// TOVALIN_API (TOVALIN_SITE) when set, valid UTF-8 and not empty; else the default.
std::string api_base();
std::string site_base();
// The web site's host name as players see it ("tovalin.invalid").
std::string site_name();

// What came back from one exchange: the status and at most the first bytes of the body the
// status allows (none for 401, 64 KiB for an error, 8 MiB otherwise); `cut` when there was more.
struct RawReply {
    uint16_t status = 0;
    std::string body;
    bool cut = false;
};

struct Exchange {
    std::string_view method = "GET";
    std::string_view path;
    std::optional<std::string> token;  // sent as "Authorization: Bearer <token>"
    std::optional<std::string> body;   // compact JSON text, sent as application/json
    bool accept_json = true;           // the "Accept: application/json" header
    // A whole https address of the service's own host instead of api_base() + path.
    std::string_view url;
    // The body kept of a reply below 400; more is cut, not refused (`cut` says so).
    size_t max_body = kMaxReplyBytes;
};

// The scheme ("https", or "http" for this machine only) of an address the launcher may fetch, or
// why it may not (another scheme, plain HTTP to another machine, a reserved name that never
// resolves, a malformed address).
std::expected<std::string, std::string> address_scheme(const std::string& url);
// Valid UTF-8 without control characters: a line break would start a header of its own.
bool header_safe(std::string_view value);

// The host name of an address, none when it is not one.
std::optional<std::string> address_host(const std::string& url);

// One exchange with api_base() + path (or the whole `url`); Unreachable when no status arrived.
std::expected<RawReply, ServiceError> service_exchange(const Exchange& exchange);

// The failure a status of 400 or more stands for, or none below 400.
std::optional<ServiceError> refusal_of(const RawReply& reply);
// The unreadable-answer failure: "json: " and the reader's description, status 200.
ServiceError unreadable_reply(const Error& reader_error);

// One complete exchange read as the record T (only whitespace may follow it).
template <class T>
ServiceResult<T> call_service(std::string_view method, std::string_view path,
                              const std::optional<std::string>& token,
                              const std::optional<std::string>& body) {
    auto raw = service_exchange({method, path, token, body, true});
    if (!raw) return std::unexpected(std::move(raw.error()));
    if (auto refused = refusal_of(*raw)) return std::unexpected(std::move(*refused));
    auto value = base::json::from_text<T>(raw->body);
    if (!value) return std::unexpected(unreadable_reply(value.error()));
    if (raw->cut) return std::unexpected(unreadable_reply(Error("EOF while parsing a value")));
    return std::move(*value);
}

// Hands an http or https address to the user's browser; the error text otherwise.
std::expected<void, std::string> open_in_browser(std::string_view address);
// What actually starts the browser (tests put their own in place; nullptr restores xdg-open).
using BrowserOpener = std::function<std::expected<void, std::string>(const std::string& address)>;
void set_browser_opener(BrowserOpener opener);
// Hands a local file or folder (an absolute path) to the desktop's opener, the same one.
std::expected<void, std::string> open_path(const std::filesystem::path& path);

}  // namespace mf::launcher
