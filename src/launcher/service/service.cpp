#include "launcher/service/service.h"

#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "base/switches.h"
#include "base/thread.h"
#include "launcher/service/records.h"

extern char** environ;

namespace mf::launcher {

void set_common_transport(void* curl, const std::string& scheme, char* errors) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

std::string base_from(base::Switch variable) {
    if (auto v = base::switch_now(variable); v && !v->empty() && base::json::valid_utf8(*v)) return *v;
    return std::string(kDefaultServiceBase);
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

std::optional<UrlParts> url_parts(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return std::nullopt;
    std::optional<UrlParts> out;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        out = UrlParts{scheme, host};
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return out;
}

bool loopback_host(std::string_view host) {
    return host == "localhost" || host == "[::1]" || host == "::1" || host.starts_with("127.");
}

bool ends_with_label(std::string_view host, std::string_view label) {
    return host == label.substr(1) || host.ends_with(label);
}

// Collects the body up to what the status allows, then stops the transfer.
struct BodySink {
    CURL* curl = nullptr;
    RawReply* reply = nullptr;
    size_t max_body = kMaxReplyBytes;
    bool stopped = false;  // we ended the transfer ourselves
};

size_t take_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    const size_t limit = status == 401 ? 0 : status >= 400 ? kMaxErrorBodyBytes : sink->max_body;
    std::string& body = sink->reply->body;
    const size_t room = limit - std::min(limit, body.size());
    body.append(data, std::min(room, n));
    if (n > room) {
        sink->reply->cut = status != 401;
        sink->stopped = true;
        return 0;  // ends the transfer with a write error
    }
    return n;
}

}  // namespace

bool header_safe(std::string_view value) {
    return base::json::valid_utf8(value) && std::none_of(value.begin(), value.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20;
           });
}

std::optional<std::string> address_host(const std::string& url) {
    if (auto parts = url_parts(url)) return parts->host;
    return std::nullopt;
}

std::string api_base() {
    return base_from(base::Switch::ServiceApi);
}

std::string site_base() {
    return base_from(base::Switch::ServiceSite);
}

std::string site_name() {
    const std::string site = site_base();
    if (auto parts = url_parts(site)) return parts->host;
    return site;
}

std::expected<std::string, std::string> address_scheme(const std::string& url) {
    const auto parts = url_parts(url);
    if (!parts) return std::unexpected("URL rejected: Malformed input to a URL function: " + url);
    if (parts->scheme != "https" && parts->scheme != "http")
        return std::unexpected("Protocol \"" + parts->scheme + "\" not supported");
    if (parts->scheme == "http" && !loopback_host(parts->host))
        return std::unexpected("plain HTTP is only used for this machine, not for " + parts->host);
    // Reserved names never resolve: no lookup leaves the machine for them.
    if (ends_with_label(parts->host, ".invalid"))
        return std::unexpected("Could not resolve host: " + parts->host);
    return parts->scheme;
}

std::expected<RawReply, ServiceError> service_exchange(const Exchange& ex) {
    init_curl_once();
    const std::string url = ex.url.empty() ? api_base() + std::string(ex.path) : std::string(ex.url);
    const auto scheme = address_scheme(url);
    if (!scheme) return std::unexpected(Unreachable{scheme.error()});

    CURL* curl = curl_easy_init();
    if (!curl) return std::unexpected(Unreachable{"the HTTP client could not be set up"});
    RawReply reply;
    BodySink sink{curl, &reply, ex.max_body};
    char errors[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    if (ex.accept_json)
        headers = curl_slist_append(headers, "Accept: application/json");
    else
        headers = curl_slist_append(headers, "Accept:");
    if (ex.token && header_safe(*ex.token))
        headers = curl_slist_append(headers, ("Authorization: Bearer " + *ex.token).c_str());
    if (ex.body) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        headers = curl_slist_append(headers, "Expect:");
    }
    if (auto host = base::switch_value(base::Switch::ServiceHost);
        host && !host->empty() && header_safe(*host)) {
        headers = curl_slist_append(headers, ("Host: " + *host).c_str());
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    set_common_transport(curl, *scheme, errors);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 6000L);
    // "No byte for 15 s" is the read time-out; the whole exchange has no limit.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 15L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (ex.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        const std::string& body = ex.body ? *ex.body : std::string();
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else if (ex.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, std::string(ex.method).c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.stopped)) {
        return std::unexpected(
            Unreachable{errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code))});
    }
    if (status <= 0 || status > 999) return std::unexpected(Unreachable{"no status in the answer"});
    reply.status = static_cast<uint16_t>(status);
    return reply;
}

std::optional<ServiceError> refusal_of(const RawReply& reply) {
    if (reply.status == 401) return Expired{};
    if (reply.status < 400) return std::nullopt;
    if (auto word = read_error_word(reply.body)) return Refused{std::move(*word), reply.status};
    return Refused{std::to_string(reply.status), reply.status};
}

ServiceError unreadable_reply(const Error& reader_error) {
    return Refused{"json: " + reader_error.message(), 200};
}

namespace {

std::mutex opener_mutex;
BrowserOpener opener_slot;

// Started without a shell; a reaper thread collects it so that no zombie stays behind.
std::expected<void, std::string> open_with_xdg_open(const std::string& address) {
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (err != 0) {
        base::log("Tovalin: cannot open the browser: xdg-open is missing ({})", std::strerror(err));
        return std::unexpected(std::string("No browser could be started (xdg-open: ") + std::strerror(err) +
                               ").");
    }
    auto reaper = spawn_named("tovalin-browser", [pid] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    });
    if (reaper) reaper->detach();
    return {};
}

}  // namespace

void set_browser_opener(BrowserOpener opener) {
    std::lock_guard lock(opener_mutex);
    opener_slot = std::move(opener);
}

std::expected<void, std::string> open_in_browser(std::string_view address) {
    if (!address.starts_with("https://") && !address.starts_with("http://")) {
        return std::unexpected("Refusing to open " + std::string(address));
    }
    BrowserOpener opener;
    {
        std::lock_guard lock(opener_mutex);
        opener = opener_slot;
    }
    const std::string text(address);
    return opener ? opener(text) : open_with_xdg_open(text);
}

}  // namespace mf::launcher

namespace mf::launcher {

std::expected<void, std::string> open_path(const std::filesystem::path& path) {
    BrowserOpener opener;
    {
        std::lock_guard lock(opener_mutex);
        opener = opener_slot;
    }
    // An absolute local path only: never an address or an option to the opener.
    if (!path.is_absolute()) return std::unexpected("Refusing to open " + path.string());
    const std::string text = path.string();
    return opener ? opener(text) : open_with_xdg_open(text);
}

}  // namespace mf::launcher
