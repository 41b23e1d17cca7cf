#include "rendu/cache_pipelines.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lavapipe.h"
#include "rendu/json.h"

namespace {

using rendu::PipelineCacheKey;

PipelineCacheKey sample_key() {
    PipelineCacheKey k;
    k.vendor_id = 0x1a2b;
    k.device_id = 0x3c4d;
    k.driver_version = 0x01020304;
    const uint8_t uuid[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 9, 8, 7, 6, 5, 4, 3, 2};
    std::copy(std::begin(uuid), std::end(uuid), k.pipeline_cache_uuid.begin());
    return k;
}

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// Driver data as a driver writes it: its own 32-byte header, then a body.
std::vector<uint8_t> driver_data(const PipelineCacheKey& k, size_t body = 40) {
    std::vector<uint8_t> d(32 + body);
    put32(d, 0, 32);
    put32(d, 4, VK_PIPELINE_CACHE_HEADER_VERSION_ONE);
    put32(d, 8, k.vendor_id);
    put32(d, 12, k.device_id);
    std::copy(k.pipeline_cache_uuid.begin(), k.pipeline_cache_uuid.end(), d.begin() + 16);
    for (size_t i = 32; i < d.size(); ++i)
        d[i] = uint8_t(i * 7);
    return d;
}

uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

TEST(PipelineCacheFile, HeaderLayout) {
    const auto key = sample_key();
    const auto data = driver_data(key);
    const auto file = rendu::encode_pipeline_cache(key, data);
    ASSERT_EQ(file.size(), 56 + data.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "SLVNPIPE");
    const std::vector<uint8_t> expect_head = {1, 0,    0,    0,    0x2b, 0x1a, 0,    0,    0x4d, 0x3c, 0,
                                              0, 0x04, 0x03, 0x02, 0x01, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 30), expect_head);
    uint64_t n = 0, h = 0;
    for (int i = 0; i < 8; ++i)
        n |= uint64_t(file[40 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i)
        h |= uint64_t(file[48 + i]) << (8 * i);
    EXPECT_EQ(n, data.size());
    EXPECT_EQ(h, fnv(data));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 56, file.end()), data);

    auto back = rendu::validate_pipeline_cache(key, file);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, data);
}

TEST(PipelineCacheFile, RefusalsInCheckOrder) {
    const auto key = sample_key();
    const auto good = rendu::encode_pipeline_cache(key, driver_data(key));
    const size_t n = good.size() - 56;
    using Edit = std::function<std::vector<uint8_t>()>;
    auto edited = [&](auto fn) -> Edit {
        return [&good, fn] {
            auto f = good;
            fn(f);
            return f;
        };
    };
    auto with_key = [&](auto change) -> Edit {
        return [&key, change] {
            auto other = key;
            change(other);
            return rendu::encode_pipeline_cache(other, driver_data(other));
        };
    };
    auto with_data = [&](auto change) -> Edit {
        return [&key, change] {
            auto d = driver_data(key);
            change(d);
            return rendu::encode_pipeline_cache(key, d);
        };
    };
    struct Case {
        const char* what;
        Edit file;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return std::vector<uint8_t>{}; }, "0 octets : en-tête tronqué"},
        {"55 bytes", edited([](auto& f) { f.resize(55); }), "55 octets : en-tête tronqué"},
        {"magic", edited([](auto& f) { f[7] = 'X'; }), "pas un cache Selvane"},
        {"version", edited([](auto& f) { f[8] = 2; }), "version 2 du format"},
        {"vendor", with_key([](auto& k) { k.vendor_id ^= 1; }), "autre carte ou autre pilote"},
        {"device", with_key([](auto& k) { k.device_id ^= 1; }), "autre carte ou autre pilote"},
        {"driver", with_key([](auto& k) { k.driver_version += 1; }), "autre carte ou autre pilote"},
        {"uuid", with_key([](auto& k) { k.pipeline_cache_uuid[15] ^= 1; }), "autre carte ou autre pilote"},
        {"last byte cut", edited([](auto& f) { f.pop_back(); }),
         std::to_string(n - 1) + " octets au lieu de " + std::to_string(n) + " : tronqué"},
        {"byte added", edited([](auto& f) { f.push_back(0); }),
         std::to_string(n + 1) + " octets au lieu de " + std::to_string(n) + " : tronqué"},
        {"huge length", edited([](auto& f) { std::fill(f.begin() + 40, f.begin() + 48, 0xFF); }),
         std::to_string(n) + " octets au lieu de 18446744073709551615 : tronqué"},
        {"data byte flipped", edited([](auto& f) { f[70] ^= 0x10; }),
         "somme de contrôle fausse : fichier abîmé"},
        {"hash flipped", edited([](auto& f) { f[48] ^= 1; }), "somme de contrôle fausse : fichier abîmé"},
        {"no data, basis hash", [&key] { return rendu::encode_pipeline_cache(key, {}); },
         "données du pilote trop courtes"},
        {"no data, other hash",
         [&key] {
             auto f = rendu::encode_pipeline_cache(key, {});
             f[48] ^= 1;
             return f;
         },
         "somme de contrôle fausse : fichier abîmé"},
        {"31 data bytes", with_data([](auto& d) { d.resize(31); }), "données du pilote trop courtes"},
        {"driver header size", with_data([](auto& d) { put32(d, 0, 16); }), "en-tête du pilote incohérent"},
        {"driver header version", with_data([](auto& d) { put32(d, 4, 2); }), "en-tête du pilote incohérent"},
        {"driver vendor", with_data([](auto& d) { d[8] ^= 1; }), "en-tête du pilote incohérent"},
        {"driver device", with_data([](auto& d) { d[12] ^= 1; }), "en-tête du pilote incohérent"},
        {"driver uuid", with_data([](auto& d) { d[31] ^= 1; }), "en-tête du pilote incohérent"},
    };
    for (const Case& c : cases) {
        const auto file = c.file();
        auto r = rendu::validate_pipeline_cache(key, file);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.reason) << c.what;
    }
    // A driver header larger than 32 bytes is accepted, and exactly 32 bytes of data are enough.
    const auto big = with_data([](auto& d) { put32(d, 0, 48); })();
    EXPECT_TRUE(rendu::validate_pipeline_cache(key, big).has_value());
    const auto bare = rendu::encode_pipeline_cache(key, driver_data(key, 0));
    EXPECT_TRUE(rendu::validate_pipeline_cache(key, bare).has_value());
}

TEST(PipelineCacheFile, FileName) {
    EXPECT_EQ(rendu::pipeline_cache_file_name(sample_key()),
              "pipelines-1a2b-3c4d-01020304-0123456789abcdef.bin");
    PipelineCacheKey k;  // zero-padded, and wider values keep all their digits
    k.vendor_id = 0x10005;
    k.device_id = 0xa;
    k.driver_version = 0x123456789u & 0xffffffffu;
    k.pipeline_cache_uuid[7] = 0xff;
    EXPECT_EQ(rendu::pipeline_cache_file_name(k), "pipelines-10005-000a-23456789-00000000000000ff.bin");
}

TEST(PipelineCacheFile, DirectoryRules) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        std::optional<std::string> dir;
    };
    const std::string bad_utf8 = "/tmp/\xff\xfe";
    const std::vector<Case> cases = {
        {{{"SELVANE_CACHE_PIPELINES", "off"}, {"HOME", "/h"}}, std::nullopt},
        {{{"SELVANE_CACHE_PIPELINES", "0"}, {"HOME", "/h"}}, std::nullopt},
        {{{"SELVANE_CACHE_PIPELINES", "non"}, {"HOME", "/h"}}, std::nullopt},
        {{{"SELVANE_CACHE_PIPELINES", "/srv/cache"}, {"HOME", "/h"}}, "/srv/cache"},
        {{{"SELVANE_CACHE_PIPELINES", "OFF"}, {"HOME", "/h"}}, "OFF"},
        {{{"SELVANE_CACHE_PIPELINES", "1"}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"SELVANE_CACHE_PIPELINES", "oui"}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"SELVANE_CACHE_PIPELINES", ""}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"SELVANE_CACHE_PIPELINES", bad_utf8}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        // Well-formed characters of two, three and four bytes are kept; overlong forms and
        // surrogates are not.
        {{{"SELVANE_CACHE_PIPELINES", "/tmp/caf\xc3\xa9"}, {"HOME", "/h"}}, "/tmp/caf\xc3\xa9"},
        {{{"SELVANE_CACHE_PIPELINES", "/tmp/\xe2\x82\xac"}, {"HOME", "/h"}}, "/tmp/\xe2\x82\xac"},
        {{{"SELVANE_CACHE_PIPELINES", "/tmp/\xf0\x9f\x98\x80/c"}, {"HOME", "/h"}}, "/tmp/\xf0\x9f\x98\x80/c"},
        {{{"SELVANE_CACHE_PIPELINES", "/tmp/\xc1\xbf"}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"SELVANE_CACHE_PIPELINES", "/tmp/\xed\xa0\x80"}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"SELVANE_CACHE_PIPELINES", "/tmp/\xf0\x9f\x98"}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"LOCALAPPDATA", "/l"}, {"XDG_CACHE_HOME", "/x"}, {"HOME", "/h"}}, "/l/Selvane/pipelines"},
        {{{"XDG_CACHE_HOME", "/x"}, {"HOME", "/h"}}, "/x/selvane"},
        {{{"XDG_CACHE_HOME", ""}, {"HOME", "/h"}}, "/h/.cache/selvane"},
        {{{"USERPROFILE", "/u"}}, "/u/.cache/selvane"},
        {{{"LOCALAPPDATA", ""}, {"HOME", ""}, {"USERPROFILE", "/u"}}, "/u/.cache/selvane"},
        {{{"HOME", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto lookup = [&c](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(rendu::pipeline_cache_dir_from(lookup), c.dir)
            << (c.env.empty() ? std::string("(empty env)")
                              : c.env.begin()->first + "=" + c.env.begin()->second);
    }
}

TEST(PipelineStats, LatePipelinesAreReported) {
    std::vector<std::string> lines;
    auto previous = rendu::set_diagnostic_sink([&](std::string_view l) { lines.emplace_back(l); });
    rendu::PipelineStats stats;
    rendu::record_pipeline_creation(stats, 3, std::chrono::steady_clock::now());
    EXPECT_EQ(stats.created.load(), 3u);
    EXPECT_EQ(stats.late.load(), 0u);
    EXPECT_TRUE(lines.empty());

    stats.late_flag = true;
    rendu::record_pipeline_creation(stats, 2, std::chrono::steady_clock::now());
    rendu::record_pipeline_creation(stats, 1,
                                    std::chrono::steady_clock::now() - std::chrono::milliseconds(7));
    rendu::set_diagnostic_sink(std::move(previous));
    EXPECT_EQ(stats.created.load(), 6u);
    EXPECT_EQ(stats.late.load(), 3u);
    EXPECT_GE(stats.micros.load(), 7000u);
    ASSERT_EQ(lines.size(), 2u);
    // "ms" is a rounded count written as a floating-point number; its value depends on timing.
    EXPECT_TRUE(lines[0].starts_with(R"({"ms":)")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(R"(.0,"n":2,"sujet":"pipeline_tardive","tardives":2})")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(R"(.0,"n":1,"sujet":"pipeline_tardive","tardives":3})")) << lines[1];
}

// An empty compute shader: glslc --target-env=vulkan1.0 -O of "void main() {}" with local size 1
// (a 1.3 target writes LocalSizeId, which needs maintenance4).
constexpr uint32_t empty_compute_spirv[] = {
    0x07230203, 0x00010000, 0x000d000b, 0x0000000a, 0x00000000, 0x00020011, 0x00000001, 0x0006000b,
    0x00000001, 0x4c534c47, 0x6474732e, 0x3035342e, 0x00000000, 0x0003000e, 0x00000000, 0x00000001,
    0x0005000f, 0x00000005, 0x00000004, 0x6e69616d, 0x00000000, 0x00060010, 0x00000004, 0x00000011,
    0x00000001, 0x00000001, 0x00000001, 0x00040047, 0x00000009, 0x0000000b, 0x00000019, 0x00020013,
    0x00000002, 0x00030021, 0x00000003, 0x00000002, 0x00040015, 0x00000006, 0x00000020, 0x00000000,
    0x00040017, 0x00000007, 0x00000006, 0x00000003, 0x0004002b, 0x00000006, 0x00000008, 0x00000001,
    0x0006002c, 0x00000007, 0x00000009, 0x00000008, 0x00000008, 0x00000008, 0x00050036, 0x00000002,
    0x00000004, 0x00000000, 0x00000003, 0x000200f8, 0x00000005, 0x000100fd, 0x00010038};

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Contexts on lavapipe with validation and the cache in a folder of the test's own.
class PipelineCacheOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VK_DRIVER_FILES", rendu_test::lavapipe_icd, 0);
        root_ = fs::temp_directory_path() / ("rendu-cache-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        dir_ = root_ / "a" / "b";
    }
    void TearDown() override {
        clear_lines();
        fs::remove_all(root_);
    }

    // Forgets the lines seen so far, failing on any validation error among them.
    void clear_lines() {
        for (const auto& line : watch_.validation_errors())
            ADD_FAILURE() << "validation: " << line;
        watch_.clear();
    }

    std::unique_ptr<rendu::Contexte> open(std::optional<std::string> setting) {
        rendu_test::ScopedEnv validation("SELVANE_VALIDATION", "1");
        rendu_test::ScopedEnv cache("SELVANE_CACHE_PIPELINES", setting);
        auto made = rendu::create_vulkan_context(true, {}, {});
        EXPECT_TRUE(made.has_value()) << made.error().chain();
        return made ? std::move(*made) : nullptr;
    }

    // Makes one compute pipeline through the store, then destroys it.
    void make_pipeline(rendu::Contexte& ctx) {
        VkShaderModuleCreateInfo mi{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        mi.codeSize = sizeof empty_compute_spirv;
        mi.pCode = empty_compute_spirv;
        VkShaderModule module = VK_NULL_HANDLE;
        ASSERT_EQ(vkCreateShaderModule(ctx.device, &mi, nullptr, &module), VK_SUCCESS);
        VkPipelineLayoutCreateInfo li{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        VkPipelineLayout layout = VK_NULL_HANDLE;
        ASSERT_EQ(vkCreatePipelineLayout(ctx.device, &li, nullptr, &layout), VK_SUCCESS);
        VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        ci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        ci.stage.module = module;
        ci.stage.pName = "main";
        ci.layout = layout;
        const uint64_t before = ctx.pipeline_store.stats->created.load();
        auto made = rendu::create_compute_pipelines_cached(ctx.pipeline_store, std::span(&ci, 1));
        ASSERT_TRUE(made.has_value());
        ASSERT_EQ(made->size(), 1u);
        EXPECT_NE((*made)[0], VK_NULL_HANDLE);
        EXPECT_EQ(ctx.pipeline_store.stats->created.load(), before + 1);
        vkDestroyPipeline(ctx.device, (*made)[0], nullptr);
        vkDestroyPipelineLayout(ctx.device, layout, nullptr);
        vkDestroyShaderModule(ctx.device, module, nullptr);
    }

    std::vector<std::string> cache_lines() { return watch_.lines_with("\"sujet\":\"cache_pipelines\""); }

    rendu_test::DiagnosticWatch watch_;
    fs::path root_, dir_;
};

TEST_F(PipelineCacheOnDevice, WrittenAtTeardownAndLoadedNextTime) {
    auto ctx = open(dir_.string());
    ASSERT_TRUE(ctx);
    const fs::path file = dir_ / rendu::pipeline_cache_file_name(ctx->cache_key);
    ASSERT_EQ(ctx->cache_file, file.string());
    const auto key = ctx->cache_key;
    auto lines = cache_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"etat":"vide","fichier":")" + file.string() +
                            R"(","octets":0,"raison":"","sujet":"cache_pipelines"})");

    make_pipeline(*ctx);
    clear_lines();
    ctx.reset();
    ASSERT_TRUE(fs::exists(file));
    const auto bytes = read_file(file);
    auto data = rendu::validate_pipeline_cache(key, bytes);
    ASSERT_TRUE(data.has_value()) << data.error();
    lines = cache_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"etat":"ecrit","fichier":")" + file.string() + R"(","octets":)" +
                            std::to_string(bytes.size()) + R"(,"sujet":"cache_pipelines"})");
    // The folders we made are private, and no temporary file is left beside the cache.
    for (const fs::path& d : {root_ / "a", dir_}) {
        struct stat st {};
        ASSERT_EQ(::stat(d.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Next run: loaded; no new pipeline means nothing is written at teardown.
    clear_lines();
    ctx = open(dir_.string());
    ASSERT_TRUE(ctx);
    lines = cache_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"etat":"charge","fichier":")" + file.string() + R"(","octets":)" +
                            std::to_string(data->size()) + R"(,"raison":"","sujet":"cache_pipelines"})");
    ctx.reset();
    EXPECT_EQ(cache_lines().size(), 1u);
}

TEST_F(PipelineCacheOnDevice, DamagedOrForeignFilesAreIgnoredAndReplaced) {
    auto ctx = open(dir_.string());
    ASSERT_TRUE(ctx);
    const auto key = ctx->cache_key;
    const fs::path file = *ctx->cache_file;
    make_pipeline(*ctx);
    ctx.reset();
    const auto good = read_file(file);
    const size_t n = good.size() - 56;

    auto other_driver = key;
    other_driver.driver_version += 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    std::vector<uint8_t> flipped = good;
    flipped.back() ^= 0x40;
    const Case cases[] = {
        {"last byte cut", cut,
         std::to_string(n - 1) + " octets au lieu de " + std::to_string(n) + " : tronqué"},
        {"data damaged", flipped, "somme de contrôle fausse : fichier abîmé"},
        {"other driver", rendu::encode_pipeline_cache(other_driver, std::span(good).subspan(56)),
         "autre carte ou autre pilote"},
    };
    for (const Case& c : cases) {
        write_file(file, c.bytes);
        clear_lines();
        ctx = open(dir_.string());
        ASSERT_TRUE(ctx);
        auto lines = cache_lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], R"({"etat":"ignore","fichier":")" + file.string() + R"(","octets":0,"raison":")" +
                                c.reason + R"(","sujet":"cache_pipelines"})")
            << c.what;
        make_pipeline(*ctx);
        ctx.reset();
        EXPECT_TRUE(rendu::validate_pipeline_cache(key, read_file(file)).has_value())
            << c.what << ": not rewritten";
    }

    // A file larger than any valid cache (1 GiB, sparse) is refused from its size, unread: the
    // process's peak memory does not grow by the file.
    {
        const uint64_t huge = uint64_t{1} << 30;
        ASSERT_EQ(::truncate(file.c_str(), off_t(huge)), 0);
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        clear_lines();
        ctx = open(dir_.string());
        ASSERT_TRUE(ctx);
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes more at the peak";
        auto lines = cache_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  R"({"etat":"ignore","fichier":")" + file.string() + R"(","octets":0,"raison":")" +
                      std::to_string(huge) +
                      R"( octets : plus que le plus grand cache valide","sujet":"cache_pipelines"})");
        make_pipeline(*ctx);
        ctx.reset();
        EXPECT_TRUE(rendu::validate_pipeline_cache(key, read_file(file)).has_value()) << "not rewritten";
    }
}

TEST_F(PipelineCacheOnDevice, SwitchedOff) {
    auto ctx = open("off");
    ASSERT_TRUE(ctx);
    EXPECT_FALSE(ctx->cache_file.has_value());
    EXPECT_NE(ctx->pipeline_store.cache, VK_NULL_HANDLE);  // pipelines still go through a cache
    auto lines = cache_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              R"({"etat":"coupe","fichier":null,"octets":0,"raison":"","sujet":"cache_pipelines"})");
    make_pipeline(*ctx);
    ctx.reset();
    EXPECT_EQ(cache_lines().size(), 1u);
    EXPECT_FALSE(fs::exists(root_));
}

}  // namespace
