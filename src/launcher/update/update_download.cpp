#include "launcher/update/update_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/switches.h"
#include "base/thread.h"
#include "launcher/service/messages.h"
#include "launcher/service/service.h"
#include "launcher/service/session.h"
#include "launcher/update/update_install.h"
#include "platform/process.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 5;
constexpr long kBodyBuffer = 64 * 1024;
constexpr double kSpeedWindow = 0.5;
constexpr size_t kFileBuffer = size_t{1} << 20;  // hashing and unpacking

std::string_view stage_name(const UpdateStage& s) {
    static constexpr std::string_view kNames[] = {"Downloading", "Verifying", "Installing", "Ready",
                                                  "Failed"};
    return kNames[s.index()];
}

void enter_stage(UpdateProgress& p, UpdateStage stage, const UpdateClock& clock) {
    const std::string_view name = stage_name(stage);
    {
        std::lock_guard lock(p.mutex);
        p.stage = std::move(stage);
    }
    if (clock.stage_entered) clock.stage_entered(name);
}

Error errno_error() {
    return Error::from_errno(errno);
}

// The length of a plain file, or 0 when it is missing or cannot be read.
uint64_t file_length(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return uint64_t(st.st_size);
}

bool write_fully(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Fills `buf` as far as the file allows; the count, 0 at the end, -1 on error.
ssize_t read_some(int fd, std::vector<char>& buf) {
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A file the update reads or writes, never through a link at its name.
int open_no_follow(const fs::path& path, int flags, mode_t mode = 0644) {
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

Result<std::string> file_sha256(const fs::path& path) {
    static const bool hashing_ready = sodium_init() >= 0;
    if (!hashing_ready) return fail("the hashing library could not start");
    Fd fd(open_no_follow(path, O_RDONLY));
    if (fd.get() < 0) return fail(errno_error());
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::vector<char> buf(kFileBuffer);
    for (;;) {
        const ssize_t n = read_some(fd.get(), buf);
        if (n < 0) return fail(errno_error());
        if (n == 0) break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(buf.data()), size_t(n));
    }
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&st, digest.data());
    return encode_hex(digest);
}

bool ascii_prefix_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// "bytes " then the first byte's offset, which must be where the partial file ends.
bool content_range_starts_at(const std::optional<std::string>& value, uint64_t size) {
    if (!value || value->size() < 6 || !value->starts_with("bytes ")) return false;
    std::string_view rest = std::string_view(*value).substr(6);
    rest = rest.substr(0, rest.find('-'));
    if (rest.empty()) return false;
    uint64_t n = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return false;
        if (n > (UINT64_MAX - uint64_t(c - '0')) / 10) return false;
        n = n * 10 + uint64_t(c - '0');
    }
    return n == size;
}

// One attempt's transfer: where the body goes and how far it got.
struct Transfer {
    CURL* curl = nullptr;
    const fs::path* partial = nullptr;
    UpdateProgress* progress = nullptr;
    const UpdateClock* clock = nullptr;
    double* speed = nullptr;
    uint64_t size = 0;  // bytes present when the attempt began
    uint64_t total = 0;
    uint64_t downloaded = 0;
    Fd file;
    bool began = false;
    bool stopped = false;  // we ended the transfer
    std::optional<Error> error;
    std::optional<std::string> content_range;
    double window_start = 0.0;
    uint64_t window_bytes = 0;
};

// Decides from the status what the body is: the whole file (200) or the rest of it (206).
bool begin_body(Transfer& t) {
    t.began = true;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 && status != 206) {
        t.error = Error("HTTP " + std::to_string(status));
        return false;
    }
    if (status == 206 && !content_range_starts_at(t.content_range, t.size)) {
        t.error = Error("unexpected Content-Range");
        return false;
    }
    t.file.reset(open_no_follow(*t.partial, O_WRONLY | O_CREAT));
    if (t.file.get() < 0) {
        t.error = errno_error();
        return false;
    }
    if (status == 200) {
        // The server sent the whole file, whatever was asked.
        if (::ftruncate(t.file.get(), 0) != 0) {
            t.error = errno_error();
            return false;
        }
        t.size = 0;
        t.downloaded = 0;
    }
    if (::lseek(t.file.get(), off_t(t.size), SEEK_SET) < 0) {
        t.error = errno_error();
        return false;
    }
    t.window_start = t.clock->now();
    t.window_bytes = 0;
    return true;
}

size_t take_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        t->content_range.reset();  // a new answer (after a redirect)
    } else if (ascii_prefix_ci(line, "content-range:")) {
        t->content_range = std::string(trimmed(line.substr(14)));
    }
    return size * count;
}

size_t take_piece(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->began && !begin_body(*t)) {
        t->stopped = true;
        return 0;
    }
    const uint64_t room = t->total - t->downloaded;
    const size_t piece = size_t(std::min<uint64_t>(room, n));
    if (!write_fully(t->file.get(), data, piece)) {
        t->error = errno_error();
        t->stopped = true;
        return 0;
    }
    t->downloaded += piece;
    t->window_bytes += piece;
    std::optional<double> measured;
    const double now = t->clock->now();
    if (now - t->window_start >= kSpeedWindow) {
        measured = double(t->window_bytes) / (now - t->window_start);
        t->window_start = now;
        t->window_bytes = 0;
    }
    {
        std::lock_guard lock(t->progress->mutex);
        t->progress->downloaded = t->downloaded;
        if (measured) {
            *t->speed = next_speed(*t->speed, *measured);
            t->progress->speed = *t->speed;
        }
    }
    if (t->downloaded == t->total) {
        t->stopped = true;  // never more than the payload, whatever the server sends
        return 0;
    }
    return n;
}

// One attempt from where the partial file ends; done when the partial file is complete.
Result<void> download_attempt(const Manifest& m, const fs::path& partial, UpdateProgress& progress,
                              const UpdateClock& clock, double& speed) {
    const uint64_t total = m.paquet.octets;
    uint64_t size = file_length(partial);
    if (size > total) {
        if (::unlink(partial.c_str()) != 0) return fail(errno_error());
        size = 0;
    }
    {
        std::lock_guard lock(progress.mutex);
        progress.downloaded = size;
    }
    if (size == total) return {};

    const bool relative = m.paquet.url.starts_with("/");
    const std::string url = relative ? api_base() + m.paquet.url : m.paquet.url;
    auto scheme = address_scheme(url);
    if (!scheme) return fail("download: " + scheme.error());

    init_curl_once();
    CURL* curl = curl_easy_init();
    if (!curl) return fail("download: the HTTP client could not be set up");
    Transfer t;
    t.curl = curl;
    t.partial = &partial;
    t.progress = &progress;
    t.clock = &clock;
    t.speed = &speed;
    t.size = size;
    t.total = total;
    t.downloaded = size;
    char errors[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    if (auto host = base::switch_value(base::Switch::ServiceHost);
        relative && host && !host->empty() && header_safe(*host))
        headers = curl_slist_append(headers, ("Host: " + *host).c_str());
    if (size > 0)
        headers = curl_slist_append(headers, ("Range: bytes=" + std::to_string(size) + "-").c_str());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    set_common_transport(curl, *scheme, errors);
    // A redirect may only lead to https, whatever the first address was.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 4L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // "No byte for 30 s" is the read time-out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kBodyBuffer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_piece);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const std::string client_text = errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code));

    Result<void> out;
    if (code == CURLE_WRITE_ERROR && t.stopped) {
        if (t.error) out = fail(std::move(*t.error));
    } else if (code == CURLE_HTTP_RETURNED_ERROR && status == 416) {
        t.file.reset();
        if (::unlink(partial.c_str()) != 0 && errno != ENOENT)
            out = fail(errno_error());
        else
            out = fail("range refused, restarting the download");
    } else if (code == CURLE_PARTIAL_FILE && t.began) {
        // The body ended before the length the server announced.
    } else if (code != CURLE_OK) {
        out = fail("download: " + client_text);
    } else if (!t.began && !begin_body(t)) {
        out = fail(std::move(*t.error));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    t.file.reset();
    if (out && t.downloaded != total)
        return fail("connection closed at " + std::to_string(t.downloaded) + " of " + std::to_string(total) +
                    " bytes");
    return out;
}

// Partial files of other versions: a listing or delete failure is ignored.
void remove_stale_partials(const fs::path& folder, const fs::path& keep) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("Tovalin-") || !name.ends_with(".exe.zst.part")) continue;
        if (it->path() == keep) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

// Unpacks the payload into `fresh`, checking the result's size and SHA-256 against the manifest.
Result<void> unpack(const Manifest& m, const fs::path& partial, const fs::path& fresh, mode_t mode) {
    Fd in(open_no_follow(partial, O_RDONLY));
    if (in.get() < 0) return fail(errno_error());
    std::error_code ec;
    fs::remove(fresh, ec);
    Fd out(open_no_follow(fresh, O_WRONLY | O_CREAT | O_EXCL, mode));
    if (out.get() < 0) return fail(errno_error());
    ::fchmod(out.get(), mode);

    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!dctx) return fail(zstd_decode_error("Allocation error : not enough memory"));
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::vector<char> input(kFileBuffer);
    std::vector<char> output(kFileBuffer);
    uint64_t count = 0;
    size_t pending = 0;  // the decoder's hint: 0 once a frame is complete
    for (;;) {
        const ssize_t n = read_some(in.get(), input);
        if (n < 0) return fail(errno_error().context("zstd"));
        if (n == 0) break;
        ZSTD_inBuffer src{input.data(), size_t(n), 0};
        for (;;) {
            ZSTD_outBuffer dst{output.data(), output.size(), 0};
            pending = ZSTD_decompressStream(dctx.get(), &dst, &src);
            if (ZSTD_isError(pending)) return fail(zstd_decode_error(ZSTD_getErrorName(pending)));
            if (dst.pos > 0) {
                if (count + dst.pos > m.exe.octets) return fail("the unpacked update is too big");
                count += dst.pos;
                crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(output.data()),
                                          dst.pos);
                if (!write_fully(out.get(), output.data(), dst.pos)) return fail(errno_error());
            }
            if (src.pos == src.size && dst.pos < dst.size) break;
        }
    }
    if (pending != 0) return fail(zstd_decode_error("the payload ends inside a frame"));
    if (::fsync(out.get()) != 0) return fail(errno_error());
    if (::close(out.release()) != 0) return fail(errno_error());
    if (count != m.exe.octets) return fail("the unpacked update has the wrong size");
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&st, digest.data());
    if (encode_hex(digest) != m.exe.sha256)
        return fail("the unpacked update is not the signed exe (SHA-256 mismatch)");
    return {};
}

Result<UpdateTarget> running_update_target() {
    auto exe = platform::current_executable();
    if (!exe) return fail(std::move(exe.error()).context("current exe"));
    std::error_code ec;
    fs::path full = fs::canonical(*exe, ec);
    if (ec) return fail(Error(ec.message()).context("current exe"));
    if (can_replace_executable(full)) return UpdateTarget{full, true};
    // Not ours to replace: the new version is put where the player may start it.
    auto dir = brand_data_dir();
    if (!dir) return fail(std::move(dir.error()));
    const fs::path folder = *dir / "update";
    fs::create_directories(folder, ec);
    if (ec) return fail(Error(ec.message()).context("creating " + folder.string()));
    return UpdateTarget{folder / full.filename(), false};
}

}  // namespace

ProgressView read_progress(UpdateProgress& progress) {
    std::lock_guard lock(progress.mutex);
    return {progress.stage, progress.downloaded, progress.total, progress.speed};
}

UpdateClock system_update_clock() {
    return {[] {
                using namespace std::chrono;
                return duration<double>(steady_clock::now().time_since_epoch()).count();
            },
            [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); },
            nullptr};
}

std::string partial_file_name(std::string_view version) {
    return "Tovalin-" + std::string(version) + ".exe.zst.part";
}

double next_speed(double old_speed, double measured) {
    return old_speed > 0.0 ? 0.6 * old_speed + 0.4 * measured : measured;
}

Result<fs::path> download_update(const Manifest& m, const UpdateTarget& target, UpdateProgress& progress,
                                 const UpdateClock& clock) {
    const fs::path folder = target.exe.parent_path();
    if (folder.empty()) return fail("exe folder");
    const fs::path partial = folder / partial_file_name(m.version);
    remove_stale_partials(folder, partial);

    double speed = 0.0;
    for (int attempt = 0;; ++attempt) {
        auto done = download_attempt(m, partial, progress, clock, speed);
        if (done) break;
        if (attempt + 1 >= kAttempts) return fail(std::move(done.error()));
        base::log("Tovalin update: {} (retry {})", done.error().chain(), attempt + 1);
        clock.sleep(2.0 * (attempt + 1));
    }

    enter_stage(progress, Verifying{}, clock);
    auto digest = file_sha256(partial);
    if (!digest) return fail(std::move(digest.error()));
    if (*digest != m.paquet.sha256) {
        std::error_code ec;
        fs::remove(partial, ec);
        return fail("the downloaded update is corrupted (SHA-256 mismatch), it was deleted");
    }

    enter_stage(progress, Installing{}, clock);
    const fs::path fresh = sibling_path(target.exe, "new");
    struct stat st {};
    const mode_t mode = ::stat(target.exe.c_str(), &st) == 0 ? (st.st_mode & 0777) | 0700 : 0755;
    if (auto unpacked = unpack(m, partial, fresh, mode); !unpacked) {
        std::error_code ec;
        fs::remove(fresh, ec);
        return fail(std::move(unpacked.error()));
    }
    if (target.in_place) {
        if (auto swapped = swap_running_exe(target.exe, fresh); !swapped)
            return fail(std::move(swapped.error()));
    } else if (::rename(fresh.c_str(), target.exe.c_str()) != 0) {
        return fail(errno_error().context("cannot put the new exe in place"));
    }
    std::error_code ec;
    fs::remove(partial, ec);
    if (target.in_place) write_uninstall_entry(m.version);
    return target.exe;
}

void update_download_thread(const Manifest& m, const UpdateTarget& target, UpdateProgress& progress,
                            const UpdateClock& clock) {
    auto result = download_update(m, target, progress, clock);
    if (result) {
        enter_stage(progress, Ready{*result, target.in_place}, clock);
    } else {
        const std::string text = result.error().chain();
        base::log("Tovalin update: {}", text);
        enter_stage(progress, Failed{text}, clock);
    }
}

UpdateJob start_update_download(Manifest manifest, UpdateTarget target, UpdateClock clock) {
    auto progress = std::make_shared<UpdateProgress>();
    progress->total = manifest.paquet.octets;
    auto thread = spawn_named("tovalin-update", [m = manifest, target, clock, progress] {
        if (clock.stage_entered) clock.stage_entered("Downloading");
        update_download_thread(m, target, *progress, clock);
    });
    if (thread) thread->detach();
    return {std::move(manifest), std::move(progress)};
}

UpdateJob start_update_download(Manifest manifest) {
    auto progress = std::make_shared<UpdateProgress>();
    progress->total = manifest.paquet.octets;
    auto thread = spawn_named("tovalin-update", [m = manifest, progress] {
        const UpdateClock clock = system_update_clock();
        auto target = running_update_target();
        if (!target) {
            const std::string text = target.error().chain();
            base::log("Tovalin update: {}", text);
            enter_stage(*progress, Failed{text}, clock);
            return;
        }
        update_download_thread(m, *target, *progress, clock);
    });
    if (thread) thread->detach();
    return {std::move(manifest), std::move(progress)};
}

}  // namespace mf::launcher
