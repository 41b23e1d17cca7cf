#include "rendu/cache_pipelines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "rendu/json.h"

namespace rendu {
namespace {

constexpr char cache_magic[8] = {'S', 'L', 'V', 'N', 'P', 'I', 'P', 'E'};
constexpr uint32_t cache_format_version = 1;

uint64_t fnv1a64_bytes(std::span<const uint8_t> bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

void set_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}
void set_u64(std::vector<uint8_t>& out, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}
uint32_t get_u32(std::span<const uint8_t> in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(in[at + i]) << (8 * i);
    return v;
}
uint64_t get_u64(std::span<const uint8_t> in, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(in[at + i]) << (8 * i);
    return v;
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = uint8_t(s[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

std::string hex(uint64_t v, int min_digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llx", min_digits, static_cast<unsigned long long>(v));
    return buf;
}

std::optional<std::string> process_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string errno_text(int err) {
    return std::strerror(err);
}

std::string too_large(uint64_t len) {
    return std::to_string(len) + " octets : plus que le plus grand cache valide";
}

struct CacheRead {
    std::vector<uint8_t> bytes;
    int err = 0;          // 0: read; ENOENT: no file; anything else: the read error
    std::string refused;  // not empty: the file was refused unread, for this reason
};

// Reads the whole file, but never more than the largest valid cache: a larger file is refused
// from its size alone, and one that grows while being read is refused at the first byte past it.
CacheRead read_cache_file(const std::string& path) {
    CacheRead r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.err = errno;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) > PIPELINE_CACHE_MAX_FILE) {
        r.refused = too_large(uint64_t(st.st_size));
        ::close(fd);
        return r;
    }
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.err = errno;
            break;
        }
        if (n == 0) break;
        if (r.bytes.size() + size_t(n) > PIPELINE_CACHE_MAX_FILE) {
            r.refused = too_large(r.bytes.size() + size_t(n));
            break;
        }
        r.bytes.insert(r.bytes.end(), buf, buf + n);
    }
    ::close(fd);
    if (r.err != 0 || !r.refused.empty()) r.bytes.clear();
    return r;
}

// Creates `dir` and its missing parents; the folders we make are private to the user.
std::optional<std::string> make_dirs(const std::string& dir) {
    if (dir.empty()) return std::nullopt;
    std::string partial;
    size_t pos = 0;
    while (pos <= dir.size()) {
        const size_t slash = dir.find('/', pos);
        const size_t end = slash == std::string::npos ? dir.size() : slash;
        partial = dir.substr(0, end);
        pos = end + 1;
        if (partial.empty()) continue;  // the root of an absolute path
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return "création du dossier " + partial + " : " + errno_text(errno);
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "dossier " + dir + " : " + errno_text(errno);
    if (!S_ISDIR(st.st_mode)) return dir + " n'est pas un dossier";
    return std::nullopt;
}

std::string parent_dir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The temporary name beside `path`: its extension replaced by "tmp.<pid>.<nanoseconds>".
std::string temporary_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
                                 ? path.substr(0, dot)
                                 : path;
    timespec ts{};
    uint64_t nanos = 0;
    if (::clock_gettime(CLOCK_REALTIME, &ts) == 0 && ts.tv_sec >= 0) nanos = uint64_t(ts.tv_nsec);
    return stem + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(nanos);
}

// Writes `bytes` to a fresh temporary file, flushes it to disk and renames it over `path`, so an
// interrupted write leaves the previous file whole.
std::optional<std::string> write_atomically(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string tmp = temporary_path(path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "ouverture de " + tmp + " : " + errno_text(errno);
    size_t done = 0;
    std::optional<std::string> failure;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = "écriture de " + tmp + " : " + errno_text(errno);
            break;
        }
        done += size_t(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = "fsync de " + tmp + " : " + errno_text(errno);
    if (::close(fd) != 0 && !failure) failure = "fermeture de " + tmp + " : " + errno_text(errno);
    if (!failure && ::rename(tmp.c_str(), path.c_str()) != 0)
        failure = "renommage de " + tmp + " : " + errno_text(errno);
    if (failure) {
        ::unlink(tmp.c_str());
        return failure;
    }
    // Make the rename itself durable; a failure here leaves a complete file in place.
    const int dfd = ::open(parent_dir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return std::nullopt;
}

void write_cache_line(Json::Object members) {
    members["sujet"] = "cache_pipelines";
    write_diagnostic(Json(std::move(members)));
}

Json path_or_null(const std::optional<std::string>& path) {
    return path ? Json(*path) : Json(nullptr);
}

template <class Info, class Create>
std::expected<std::vector<VkPipeline>, PipelineBatchFailure> create_cached(const PipelineStore& store,
                                                                           std::span<const Info> infos,
                                                                           Create create) {
    std::vector<VkPipeline> pipelines(infos.size(), VK_NULL_HANDLE);
    const auto start = std::chrono::steady_clock::now();
    VkResult r = VK_SUCCESS;
    if (!infos.empty())
        r = create(store.device, store.cache, uint32_t(infos.size()), infos.data(), nullptr,
                   pipelines.data());
    if (store.stats) record_pipeline_creation(*store.stats, infos.size(), start);
    if (r != VK_SUCCESS) return std::unexpected(PipelineBatchFailure{r, std::move(pipelines)});
    return pipelines;
}

}  // namespace

std::optional<std::string> pipeline_cache_dir_from(const EnvLookup& env) {
    if (auto setting = env("SELVANE_CACHE_PIPELINES"); setting && valid_utf8(*setting)) {
        const std::string& v = *setting;
        if (v == "0" || v == "off" || v == "non") return std::nullopt;
        if (!(v == "1" || v == "oui" || v.empty())) return v;
    }
    // An empty variable counts as unset: it would otherwise root the cache at "/".
    auto non_empty = [&env](const char* name) -> std::optional<std::string> {
        auto v = env(name);
        if (v && v->empty()) return std::nullopt;
        return v;
    };
    if (auto local = non_empty("LOCALAPPDATA")) return *local + "/Selvane/pipelines";
    if (auto cache = non_empty("XDG_CACHE_HOME")) return *cache + "/selvane";
    std::optional<std::string> home = non_empty("HOME");
    if (!home) home = non_empty("USERPROFILE");
    if (home) return *home + "/.cache/selvane";
    return std::nullopt;
}

std::optional<std::string> pipeline_cache_dir() {
    return pipeline_cache_dir_from(process_env);
}

std::string pipeline_cache_file_name(const PipelineCacheKey& key) {
    std::string uuid;
    for (int i = 0; i < 8; ++i)
        uuid += hex(key.pipeline_cache_uuid[i], 2);
    return "pipelines-" + hex(key.vendor_id, 4) + "-" + hex(key.device_id, 4) + "-" +
           hex(key.driver_version, 8) + "-" + uuid + ".bin";
}

std::vector<uint8_t> encode_pipeline_cache(const PipelineCacheKey& key, std::span<const uint8_t> data) {
    std::vector<uint8_t> out(PIPELINE_CACHE_HEADER_SIZE + data.size());
    std::memcpy(out.data(), cache_magic, 8);
    set_u32(out, 8, cache_format_version);
    set_u32(out, 12, key.vendor_id);
    set_u32(out, 16, key.device_id);
    set_u32(out, 20, key.driver_version);
    std::memcpy(out.data() + 24, key.pipeline_cache_uuid.data(), VK_UUID_SIZE);
    set_u64(out, 40, data.size());
    set_u64(out, 48, fnv1a64_bytes(data));
    if (!data.empty()) std::memcpy(out.data() + PIPELINE_CACHE_HEADER_SIZE, data.data(), data.size());
    return out;
}

std::expected<std::vector<uint8_t>, std::string> validate_pipeline_cache(const PipelineCacheKey& key,
                                                                         std::span<const uint8_t> file) {
    const size_t len = file.size();
    if (len < PIPELINE_CACHE_HEADER_SIZE)
        return std::unexpected(std::to_string(len) + " octets : en-tête tronqué");
    if (len > PIPELINE_CACHE_MAX_FILE) return std::unexpected(too_large(len));
    if (std::memcmp(file.data(), cache_magic, 8) != 0) return std::unexpected("pas un cache Selvane");
    if (const uint32_t v = get_u32(file, 8); v != cache_format_version)
        return std::unexpected("version " + std::to_string(v) + " du format");
    if (get_u32(file, 12) != key.vendor_id || get_u32(file, 16) != key.device_id ||
        get_u32(file, 20) != key.driver_version ||
        std::memcmp(file.data() + 24, key.pipeline_cache_uuid.data(), VK_UUID_SIZE) != 0)
        return std::unexpected("autre carte ou autre pilote");
    const uint64_t n = get_u64(file, 40);
    // Compared without forming 56 + n, which a hostile length could overflow.
    if (len - PIPELINE_CACHE_HEADER_SIZE != n)
        return std::unexpected(std::to_string(len - PIPELINE_CACHE_HEADER_SIZE) + " octets au lieu de " +
                               std::to_string(n) + " : tronqué");
    const auto data = file.subspan(PIPELINE_CACHE_HEADER_SIZE);
    if (fnv1a64_bytes(data) != get_u64(file, 48))
        return std::unexpected("somme de contrôle fausse : fichier abîmé");
    if (n < 32) return std::unexpected("données du pilote trop courtes");
    // The driver's own header (VkPipelineCacheHeaderVersionOne) must match the file's.
    if (get_u32(data, 0) < 32 || get_u32(data, 4) != uint32_t(VK_PIPELINE_CACHE_HEADER_VERSION_ONE) ||
        get_u32(data, 8) != key.vendor_id || get_u32(data, 12) != key.device_id ||
        std::memcmp(data.data() + 16, key.pipeline_cache_uuid.data(), VK_UUID_SIZE) != 0)
        return std::unexpected("en-tête du pilote incohérent");
    return std::vector<uint8_t>(data.begin(), data.end());
}

VkPipelineCache open_pipeline_cache(VkDevice device, const PipelineCacheKey& key,
                                    const std::optional<std::string>& cache_file) {
    std::string state;
    std::string reason;
    std::vector<uint8_t> initial;
    if (!cache_file) {
        state = "coupe";
    } else {
        CacheRead read = read_cache_file(*cache_file);
        if (read.err == ENOENT) {
            state = "vide";
        } else if (read.err != 0) {
            state = "ignore";
            reason = errno_text(read.err);
        } else if (!read.refused.empty()) {
            state = "ignore";
            reason = std::move(read.refused);
        } else if (auto data = validate_pipeline_cache(key, read.bytes)) {
            state = "charge";
            initial = std::move(*data);
        } else {
            state = "ignore";
            reason = std::move(data.error());
        }
    }

    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    info.initialDataSize = initial.size();
    info.pInitialData = initial.empty() ? nullptr : initial.data();
    VkPipelineCache cache = VK_NULL_HANDLE;
    uint64_t handed = initial.size();
    VkResult r = vkCreatePipelineCache(device, &info, nullptr, &cache);
    if (r != VK_SUCCESS) {
        if (!initial.empty()) {
            state = "ignore";
            reason = "refusé par le pilote : " + result_text(r);
        }
        handed = 0;
        cache = VK_NULL_HANDLE;
        VkPipelineCacheCreateInfo empty{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
        if (vkCreatePipelineCache(device, &empty, nullptr, &cache) != VK_SUCCESS) cache = VK_NULL_HANDLE;
    }

    write_cache_line({{"etat", Json(state)},
                      {"fichier", path_or_null(cache_file)},
                      {"octets", Json(handed)},
                      {"raison", Json(reason)}});
    return cache;
}

void save_pipeline_cache(const PipelineStore& store, const std::optional<std::string>& cache_file,
                         const PipelineCacheKey& key, uint64_t& saved_count) {
    if (!cache_file || store.cache == VK_NULL_HANDLE || !store.stats) return;
    const uint64_t created = store.stats->created.load();
    if (created == saved_count) return;

    std::vector<uint8_t> data;
    for (;;) {
        size_t size = 0;
        VkResult r = vkGetPipelineCacheData(store.device, store.cache, &size, nullptr);
        if (r == VK_SUCCESS) {
            data.resize(size);
            if (size == 0) break;
            r = vkGetPipelineCacheData(store.device, store.cache, &size, data.data());
            if (r == VK_SUCCESS) data.resize(size);
        }
        if (r == VK_INCOMPLETE) continue;
        if (r != VK_SUCCESS) {
            write_cache_line({{"etat", Json("lecture_refusee")}, {"raison", Json(result_text(r))}});
            return;
        }
        break;
    }
    if (data.empty()) return;
    // A file the next start would refuse is not worth writing.
    if (data.size() > PIPELINE_CACHE_MAX_DATA) {
        write_cache_line({{"etat", Json("ecriture_echouee")},
                          {"fichier", Json(*cache_file)},
                          {"raison", Json(too_large(PIPELINE_CACHE_HEADER_SIZE + uint64_t(data.size())))}});
        return;
    }

    const std::vector<uint8_t> bytes = encode_pipeline_cache(key, data);
    std::optional<std::string> failure = make_dirs(parent_dir(*cache_file));
    if (!failure) failure = write_atomically(*cache_file, bytes);
    if (failure) {
        write_cache_line(
            {{"etat", Json("ecriture_echouee")}, {"fichier", Json(*cache_file)}, {"raison", Json(*failure)}});
        return;
    }
    write_cache_line(
        {{"etat", Json("ecrit")}, {"fichier", Json(*cache_file)}, {"octets", Json(uint64_t(bytes.size()))}});
    saved_count = created;
}

void record_pipeline_creation(PipelineStats& stats, uint64_t count,
                              std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    stats.micros += uint64_t(micros < 0 ? 0 : micros);
    stats.created += count;
    if (!stats.late_flag.load()) return;
    const uint64_t late = (stats.late += count);
    const double ms = std::round(std::chrono::duration<double, std::milli>(elapsed).count());
    write_diagnostic(Json(Json::Object{{"ms", std::isfinite(ms) ? Json(ms) : Json(nullptr)},
                                       {"n", Json(count)},
                                       {"sujet", Json("pipeline_tardive")},
                                       {"tardives", Json(late)}}));
}

std::expected<std::vector<VkPipeline>, PipelineBatchFailure> create_graphics_pipelines_cached(
    const PipelineStore& store, std::span<const VkGraphicsPipelineCreateInfo> infos) {
    return create_cached(store, infos, vkCreateGraphicsPipelines);
}

std::expected<std::vector<VkPipeline>, PipelineBatchFailure> create_compute_pipelines_cached(
    const PipelineStore& store, std::span<const VkComputePipelineCreateInfo> infos) {
    return create_cached(store, infos, vkCreateComputePipelines);
}

}  // namespace rendu
