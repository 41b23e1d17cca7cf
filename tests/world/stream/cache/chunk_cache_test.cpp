#include "world/stream/cache/chunk_cache.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/hash.h"
#include "base/switches.h"
#include "support/gone_process.h"
#include "world/damaged_files.h"
#include "world/gen/column/chunk_gen.h"
#include "world/same_chunk.h"
#include "world/seeds/world_kind.h"
#include "world/stream/cache/pregen.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

namespace fs = std::filesystem;
using mf::base::ScopedSwitch;
using mf::base::Switch;

// A private folder removed with everything in it at the end of the test.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mf-chunk-cache-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A chunk of key (2, -3) with a few kinds, forms, heights and a branch.
Chunk sample_chunk() {
    Chunk c(ChunkKey{2, -3});
    for (int32_t x = c.x0; x < c.x0 + 26; ++x) {
        for (int32_t z = c.z0; z < c.z0 + 26; ++z) {
            for (int32_t y = -60; y < 5; ++y)
                c.set_block({x, y, z}, y < 0 ? Block::Stone : Block::Dirt);
            c.set_block({x, 5, z}, Block::Grass);
            c.heights[static_cast<std::size_t>((z - c.z0) * 26 + (x - c.x0))] =
                static_cast<int16_t>(6 + x % 3);
        }
    }
    c.set_block({50, 40, -70}, Block::Water);
    c.set_block({51, 300, -70}, Block::Branch);
    c.aux.set(*c.cell_index({50, 5, -70}), 3);
    c.aux.set(*c.cell_index({51, 300, -70}), 90);
    return c;
}

// ---- building files by hand ---------------------------------------------------------------------

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct FileParts {
    std::string magic = "TVG1";
    uint32_t version = 2;
    int32_t x0 = -1, y0 = -60, z0 = -1, top_y = -60;
    uint8_t has_branches = 0;
    std::vector<std::string> palette;
    std::string body;
    std::string after;  // bytes after the zstd frame
};

// The bytes followed by their checksum, as the writer ends a file.
std::string sealed(std::string bytes) {
    const uint64_t sum = base::fnv1a64(bytes);
    put_u32(bytes, static_cast<uint32_t>(sum));
    put_u32(bytes, static_cast<uint32_t>(sum >> 32));
    return bytes;
}

std::string compress(const std::string& body) {
    std::string out(ZSTD_compressBound(body.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 1));
    return out;
}

std::string assemble(const FileParts& p) {
    std::string out = p.magic;
    put_u32(out, p.version);
    put_u32(out, static_cast<uint32_t>(p.x0));
    put_u32(out, static_cast<uint32_t>(p.y0));
    put_u32(out, static_cast<uint32_t>(p.z0));
    put_u32(out, static_cast<uint32_t>(p.top_y));
    out.push_back(static_cast<char>(p.has_branches));
    out.push_back(static_cast<char>(p.palette.size()));
    for (const auto& e : p.palette) {
        out.push_back(static_cast<char>(e.size()));
        out += e;
    }
    return sealed(out + compress(p.body) + p.after);
}

// A valid body for key (0, 0): one block section (all palette index `fill`), no aux, heights.
std::string body_with_section(uint8_t fill, std::size_t slot = 0) {
    std::string body;
    put_u32(body, 68);
    std::string flags(68, '\0');
    flags[slot] = 1;
    body += flags;
    body += std::string(kSectionBytes, static_cast<char>(fill));
    body += std::string(2 * kColumnCells, '\0');
    return body;
}

FileParts valid_parts() {
    FileParts p;
    p.palette = {"\"Stone\"", "\"Dirt\""};
    p.body = body_with_section(1);
    return p;
}

TEST(ChunkCacheFile, RoundTripKeepsEverything) {
    const Chunk c = sample_chunk();
    const std::string file = encode_chunk_file(c);
    ASSERT_GE(file.size(), 26u);
    EXPECT_EQ(file.substr(0, 4), "TVG1");
    // The palette in order of first appearance: Stone fills the lowest section.
    EXPECT_EQ(static_cast<uint8_t>(file[26]), 7);
    EXPECT_EQ(file.substr(27, 7), "\"Stone\"");
    // One entry a kind, in the order the sections first meet them (Dirt over the stone, the grass
    // and the air above it, the water and the branch higher up), Stone not listed again.
    std::vector<std::string> palette;
    std::size_t at = 26;
    for (uint8_t i = 0; i < static_cast<uint8_t>(file[25]); ++i) {
        const auto len = static_cast<uint8_t>(file[at]);
        palette.push_back(file.substr(at + 1, len));
        at += 1 + len;
    }
    EXPECT_EQ(palette, (std::vector<std::string>{"\"Stone\"", "\"Dirt\"", "\"Grass\"", "\"Air\"", "\"Water\"",
                                                 "\"Branch\""}));

    const auto back = decode_chunk_file(bytes_of(file), {2, -3});
    ASSERT_TRUE(back.has_value());
    expect_same_chunk(c, *back);
    EXPECT_TRUE(back->no_decoration.empty());
    EXPECT_EQ(back->block_at({51, 300, -70}), Block::Branch);
    EXPECT_EQ(back->aux_at({51, 300, -70}), 90);
}

// Auxiliary bytes come back in the section they were written to, from the lowest section (the
// floor level −60) to the highest (level 1023).
TEST(ChunkCacheFile, AuxAtBothEndsAndAirChunksRoundTrip) {
    Chunk c(ChunkKey{-1, 4});
    const BlockPos low{c.x0 + 3, -60, c.z0 + 4}, high{c.x0 + 5, 1023, c.z0 + 6},
        middle{c.x0 + 7, 200, c.z0 + 8};
    for (const auto& [p, aux] : {std::pair{low, 3}, std::pair{high, 219}, std::pair{middle, 66}}) {
        c.set_block(p, Block::Stone);
        c.aux.set(*c.cell_index(p), static_cast<uint8_t>(aux));
    }
    c.heights.fill(-60);
    const auto back = decode_chunk_file(bytes_of(encode_chunk_file(c)), {-1, 4});
    ASSERT_TRUE(back.has_value());
    expect_same_chunk(c, *back);
    EXPECT_EQ(back->aux_at(low), 3);
    EXPECT_EQ(back->aux_at(high), 219);
    EXPECT_EQ(back->aux_at(middle), 66);
    // An all-air chunk: its heights follow the section flags directly.
    for (const int16_t h : {int16_t{6}, int16_t{-58}, int16_t{1023}}) {
        Chunk air(ChunkKey{3, 3});
        air.heights.fill(h);
        const auto read = decode_chunk_file(bytes_of(encode_chunk_file(air)), {3, 3});
        ASSERT_TRUE(read.has_value()) << h;
        expect_same_chunk(air, *read);
    }
}

TEST(ChunkCacheFile, AllAirChunkHasNoPaletteNoSections) {
    Chunk c(ChunkKey{-4, 7});
    c.heights.fill(-12);
    const std::string file = encode_chunk_file(c);
    EXPECT_EQ(static_cast<uint8_t>(file[25]), 0);  // P
    const std::string frame = file.substr(26, file.size() - 26 - 8);
    std::string body(kMaxChunkBody, '\0');
    body.resize(ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size()));
    ASSERT_EQ(body.size(), 4u + 68u + 1352u);
    EXPECT_EQ(body.substr(4, 68), std::string(68, '\0'));
    const auto back = decode_chunk_file(bytes_of(file), {-4, 7});
    ASSERT_TRUE(back.has_value());
    expect_same_chunk(c, *back);
}

TEST(ChunkCacheFile, HandBuiltValidFileReads) {
    const auto c = decode_chunk_file(bytes_of(assemble(valid_parts())), {0, 0});
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->block_at({5, -55, 5}), Block::Dirt);
    // Whitespace after the palette value is allowed.
    FileParts spaced = valid_parts();
    spaced.palette[1] = "\"Dirt\" \n";
    EXPECT_TRUE(decode_chunk_file(bytes_of(assemble(spaced)), {0, 0}).has_value());
}

TEST(ChunkCacheFile, InvalidFilesAreRejected) {
    struct Case {
        const char* what;
        std::function<void(FileParts&)> change;
        ChunkKey key{0, 0};
    };
    std::string bomb_body = body_with_section(1);
    bomb_body += std::string(kMaxChunkBody, '\0');
    const Case cases[] = {
        {"version 1, of files without a checksum", [](FileParts& p) { p.version = 1; }},
        {"version 3", [](FileParts& p) { p.version = 3; }},
        {"foreign magic", [](FileParts& p) { p.magic = "TVG2"; }},
        {"origin of another key", [](FileParts&) {}, {1, 0}},
        {"y0 not -60", [](FileParts& p) { p.y0 = -59; }},
        {"palette entry naming no block", [](FileParts& p) { p.palette[1] = "\"Cheese\""; }},
        {"palette entry not JSON", [](FileParts& p) { p.palette[1] = "Dirt"; }},
        {"palette entry with text after the value", [](FileParts& p) { p.palette[1] = "\"Dirt\"x"; }},
        {"palette entry not UTF-8", [](FileParts& p) { p.palette[1] = "\"\xff\""; }},
        {"section byte equal to P", [](FileParts& p) { p.body = body_with_section(2); }},
        {"one byte more in the body", [](FileParts& p) { p.body.push_back('\0'); }},
        {"one byte fewer in the body", [](FileParts& p) { p.body.pop_back(); }},
        {"slot count 67", [](FileParts& p) { p.body[0] = 67; }},
        {"flag bit beyond the two known", [](FileParts& p) { p.body[4 + 3] = 4; }},
        {"flagged aux section missing", [](FileParts& p) { p.body[4 + 1] = 2; }},
        {"body shorter than its flags", [](FileParts& p) { p.body.resize(40); }},
        {"body larger than any chunk", [&](FileParts& p) { p.body = bomb_body; }},
        {"bytes after the zstd frame", [](FileParts& p) { p.after = "x"; }},
        {"top_y above the world", [](FileParts& p) { p.top_y = 5000; }},
        {"has_branches not 0 or 1", [](FileParts& p) { p.has_branches = 2; }},
    };
    for (const auto& c : cases) {
        FileParts p = valid_parts();
        c.change(p);
        EXPECT_FALSE(decode_chunk_file(bytes_of(assemble(p)), c.key).has_value()) << c.what;
    }

    // Every truncation of a valid file, and a zstd frame that is not one.
    const std::string good = assemble(valid_parts());
    for (std::size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 97))
        EXPECT_FALSE(decode_chunk_file(bytes_of(good.substr(0, n)), {0, 0}).has_value()) << "cut at " << n;
    std::string garbled = good.substr(0, good.size() - 8);
    garbled.back() ^= 0x5A;
    garbled[garbled.size() - 3] ^= 0x33;
    EXPECT_FALSE(decode_chunk_file(bytes_of(sealed(garbled)), {0, 0}).has_value());
    // A palette length that runs past the end of the file.
    std::string long_entry = good.substr(0, 26);
    long_entry[25] = 1;
    long_entry.push_back(static_cast<char>(200));
    long_entry += "\"Stone\"";
    EXPECT_FALSE(decode_chunk_file(bytes_of(sealed(long_entry)), {0, 0}).has_value());
}

TEST(ChunkCacheKey, FolderDependsOnEveryField) {
    const uint64_t seed = 777'001;
    register_world_kind(seed, WorldKind::Islands);
    const std::string text = chunk_cache_key_text(seed, ForestGenerator::Models);
    EXPECT_TRUE(text.starts_with("777001|Islands|Models|{\"world_type\":\"default\",\"hell\":true,")) << text;
    EXPECT_TRUE(text.ends_with("}|2|tovalin-0.1.14")) << text;
    register_world_kind(seed + 1, planet_world_kind(5));
    EXPECT_TRUE(
        chunk_cache_key_text(seed + 1, ForestGenerator::Legacy).starts_with("777002|Planet(Belt)|Legacy|"));

    TempDir dir;
    ScopedSwitch env(Switch::ChunkCache, dir.path.c_str());
    const auto models = chunk_cache_entry(seed, ForestGenerator::Models);
    const auto legacy = chunk_cache_entry(seed, ForestGenerator::Legacy);
    ASSERT_TRUE(models && legacy);
    EXPECT_NE(*models, *legacy);
    EXPECT_EQ(models->parent_path(), dir.path);
    EXPECT_EQ(models->filename().string().size(), 33u);
    EXPECT_EQ(chunk_file_name(-3, 12), "-3_12.tvg");
}

TEST(ChunkCacheKey, EmptyVariableDisablesTheCache) {
    ScopedSwitch env(Switch::ChunkCache, "");
    EXPECT_FALSE(read_chunk_cache_dir().has_value());
    EXPECT_FALSE(chunk_cache_entry(1, ForestGenerator::Models).has_value());
}

// ---- load or store ----------------------------------------------------------------------------

constexpr uint64_t kCacheSeed = 424'242;

// A pre-generation job writes a missing cache file under its key's name and leaves an existing
// one alone.
TEST(ChunkCacheStore, PregenerationJobsFillOnlyMissingFiles) {
    register_world_kind(kCacheSeed, WorldKind::Islands);
    TempDir dir;
    ScopedSwitch env(Switch::ChunkCache, dir.path.c_str());
    const auto folder = chunk_cache_entry(kCacheSeed, ForestGenerator::Models);
    ASSERT_TRUE(folder);
    const fs::path file = *folder / "-3_12.tvg";
    pregen_chunk_job(kCacheSeed, ForestGenerator::Models, -3, 12);
    ASSERT_TRUE(fs::is_regular_file(file));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "kept";
    }
    pregen_chunk_job(kCacheSeed, ForestGenerator::Models, -3, 12);
    EXPECT_EQ(fs::file_size(file), 4u);
}

TEST(ChunkCacheStore, WritesReadsAndReplacesBadFiles) {
    register_world_kind(kCacheSeed, WorldKind::Islands);
    TempDir dir;
    ScopedSwitch env(Switch::ChunkCache, dir.path.c_str());
    const auto folder = chunk_cache_entry(kCacheSeed, ForestGenerator::Models);
    ASSERT_TRUE(folder);
    const fs::path file = *folder / chunk_file_name(3, -1);

    const Chunk generated = generate_chunk(kCacheSeed, ForestGenerator::Models, 3, -1);
    const Chunk first = load_or_store_cached_chunk(kCacheSeed, ForestGenerator::Models, 3, -1);
    expect_same_chunk(generated, first);
    ASSERT_TRUE(fs::is_regular_file(file));
    const auto written = fs::file_size(file);

    // Read back from the file.
    expect_same_chunk(generated, load_or_store_cached_chunk(kCacheSeed, ForestGenerator::Models, 3, -1));

    // A corrupt file, the file of another key copied under this name and an oversized file are
    // regenerated and rewritten.
    std::string oversized = encode_chunk_file(generated);
    oversized.resize(4u << 20, '\0');
    for (const std::string& bad :
         {std::string("TVG1 nonsense"), encode_chunk_file(Chunk(ChunkKey{4, -1})), oversized}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
        expect_same_chunk(generated, load_or_store_cached_chunk(kCacheSeed, ForestGenerator::Models, 3, -1));
        EXPECT_EQ(fs::file_size(file), written);
    }
    // No temporary file is left behind.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(*folder)) {
        EXPECT_EQ(e.path().extension(), ".tvg") << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(ChunkCacheStore, ConcurrentStoresOfOneChunkLeaveOneCompleteFile) {
    register_world_kind(kCacheSeed, WorldKind::Islands);
    TempDir dir;
    ScopedSwitch env(Switch::ChunkCache, dir.path.c_str());
    const Chunk generated = generate_chunk(kCacheSeed, ForestGenerator::Models, -2, 6);
    std::vector<std::optional<Chunk>> got(4);
    std::vector<std::thread> threads;
    for (auto& slot : got)
        threads.emplace_back(
            [&slot] { slot = load_or_store_cached_chunk(kCacheSeed, ForestGenerator::Models, -2, 6); });
    for (auto& t : threads)
        t.join();
    for (const auto& c : got)
        expect_same_chunk(generated, *c);
    const auto folder = chunk_cache_entry(kCacheSeed, ForestGenerator::Models);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(*folder))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"-2_6.tvg"});
    const auto bytes = fs::file_size(*folder / "-2_6.tvg");
    std::string file(bytes, '\0');
    std::ifstream(*folder / "-2_6.tvg", std::ios::binary)
        .read(file.data(), static_cast<std::streamsize>(bytes));
    ASSERT_TRUE(decode_chunk_file(bytes_of(file), {-2, 6}).has_value());
}

TEST(ChunkCacheStore, DisabledCacheWritesNothing) {
    register_world_kind(kCacheSeed, WorldKind::Islands);
    TempDir dir;
    {
        ScopedSwitch env(Switch::ChunkCache, "");
        const Chunk c = load_or_store_cached_chunk(kCacheSeed, ForestGenerator::Models, 0, 0);
        expect_same_chunk(generate_chunk(kCacheSeed, ForestGenerator::Models, 0, 0), c);
    }
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(ChunkCacheStore, LinkInPlaceOfTheFileIsNotFollowed) {
    register_world_kind(kCacheSeed, WorldKind::Islands);
    TempDir dir;
    ScopedSwitch env(Switch::ChunkCache, (dir.path / "cache").c_str());
    const auto folder = chunk_cache_entry(kCacheSeed, ForestGenerator::Models);
    ASSERT_TRUE(folder);
    fs::create_directories(*folder);
    // A valid file elsewhere, linked under the chunk's name: neither read nor written through.
    const fs::path outside = dir.path / "outside.tvg";
    {
        Chunk fake(ChunkKey{1, 1});
        fake.set_block({30, 0, 30}, Block::Brick);
        std::ofstream(outside, std::ios::binary) << encode_chunk_file(fake);
    }
    const auto before = fs::file_size(outside);
    fs::create_symlink(outside, *folder / chunk_file_name(1, 1));
    const Chunk c = load_or_store_cached_chunk(kCacheSeed, ForestGenerator::Models, 1, 1);
    expect_same_chunk(generate_chunk(kCacheSeed, ForestGenerator::Models, 1, 1), c);
    EXPECT_EQ(fs::file_size(outside), before);
    EXPECT_FALSE(fs::is_symlink(*folder / chunk_file_name(1, 1)));
}

// ---- trim -------------------------------------------------------------------------------------

void write_file(const fs::path& p, std::size_t size, int64_t age_seconds) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    const auto t = fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds);
    fs::last_write_time(p, t);
}

TEST(ChunkCacheTrim, DeletesOldestOwnFilesOnly) {
    TempDir dir;
    const fs::path root = dir.path / "root";
    const fs::path world = root / "0123456789abcdef";
    const fs::path other_world = root / "fedcba9876543210";
    write_file(world / "0_0.tvg", 100, 50);       // oldest: deleted
    write_file(world / "-1_2.tmp77-3", 100, 40);  // our temporary file: deleted
    write_file(world / "5_5.tvg", 100, 30);       // total then 200 <= 250: stays
    write_file(other_world / "1_1.tvg", 100, 10);
    // Foreign things inside the root and in world folders.
    write_file(world / "notes.txt", 5000, 100);
    write_file(root / "photos" / "0_0.tvg", 5000, 100);
    write_file(root / "0_0.tvg", 5000, 100);
    const fs::path elsewhere = dir.path / "elsewhere";
    write_file(elsewhere / "9_9.tvg", 5000, 100);
    fs::create_directory_symlink(elsewhere, root / "aaaaaaaaaaaaaaaa");
    fs::create_symlink(elsewhere / "9_9.tvg", world / "7_7.tvg");

    trim_chunk_cache(root, 350, 250);
    EXPECT_FALSE(fs::exists(world / "0_0.tvg"));
    EXPECT_FALSE(fs::exists(world / "-1_2.tmp77-3"));
    EXPECT_TRUE(fs::exists(world / "5_5.tvg"));
    EXPECT_TRUE(fs::exists(other_world / "1_1.tvg"));
    EXPECT_TRUE(fs::exists(world / "notes.txt"));
    EXPECT_TRUE(fs::exists(root / "photos" / "0_0.tvg"));
    EXPECT_TRUE(fs::exists(root / "0_0.tvg"));
    EXPECT_TRUE(fs::exists(elsewhere / "9_9.tvg"));
    EXPECT_TRUE(fs::is_symlink(world / "7_7.tvg"));
    EXPECT_TRUE(fs::is_symlink(root / "aaaaaaaaaaaaaaaa"));
}

// The id of a process that has just ended and been reaped.
TEST(ChunkCacheTemporaries, StaleOnesOfGoneWritersGoWhenTheCacheOpens) {
    TempDir dir;
    const fs::path root = dir.path / "root";
    const fs::path world = root / "0123456789abcdef";
    const std::string gone = std::to_string(mf::test::gone_process_id());
    const std::string self = std::to_string(::getpid());
    write_file(world / ("-1_2.tmp" + gone + "-3"), 10, 60);        // a killed writer's: removed
    write_file(world / (".5_-6.tvg." + gone + "-2.tmp"), 10, 60);  // so is the file writer's form
    write_file(world / ("4_4.tmp" + self + "-0"), 10, 60);         // this process may be writing it
    write_file(world / "4_5.tmp1-0", 10, 60);                      // a running process (init)
    write_file(world / ("4_6.tmp" + gone), 10, 60);                // no process id in the name
    write_file(world / ("notes.tmp" + gone + "-0"), 10, 60);       // not our name
    write_file(world / "4_7.tvg", 10, 60);
    write_file(root / "photos" / ("1_1.tmp" + gone + "-0"), 10, 60);  // not a world folder
    const fs::path elsewhere = dir.path / "elsewhere";
    write_file(elsewhere / ("1_1.tmp" + gone + "-0"), 10, 60);
    fs::create_directory_symlink(elsewhere, root / "aaaaaaaaaaaaaaaa");
    fs::create_symlink(elsewhere / ("1_1.tmp" + gone + "-0"), world / ("2_2.tmp" + gone + "-0"));

    remove_stale_temporary_files(root);
    EXPECT_FALSE(fs::exists(world / ("-1_2.tmp" + gone + "-3")));
    EXPECT_FALSE(fs::exists(world / (".5_-6.tvg." + gone + "-2.tmp")));
    EXPECT_TRUE(fs::exists(world / ("4_4.tmp" + self + "-0")));
    EXPECT_TRUE(fs::exists(world / "4_5.tmp1-0"));
    EXPECT_TRUE(fs::exists(world / ("4_6.tmp" + gone)));
    EXPECT_TRUE(fs::exists(world / ("notes.tmp" + gone + "-0")));
    EXPECT_TRUE(fs::exists(world / "4_7.tvg"));
    EXPECT_TRUE(fs::exists(root / "photos" / ("1_1.tmp" + gone + "-0")));
    EXPECT_TRUE(fs::exists(elsewhere / ("1_1.tmp" + gone + "-0")));
    EXPECT_TRUE(fs::is_symlink(world / ("2_2.tmp" + gone + "-0")));
}

TEST(ChunkCacheTrim, ThresholdsAreInclusiveAndEmptyFoldersGo) {
    TempDir dir;
    const fs::path root = dir.path / "root";
    const fs::path a = root / "00000000000000aa";
    const fs::path b = root / "00000000000000bb";
    write_file(a / "0_0.tvg", 100, 30);
    write_file(a / "1_0.tvg", 100, 20);
    write_file(b / "0_0.tvg", 100, 10);

    trim_chunk_cache(root, 300, 100);  // exactly at the high mark: nothing happens
    EXPECT_TRUE(fs::exists(a / "0_0.tvg"));

    trim_chunk_cache(root, 299, 200);  // one deletion reaches exactly the low mark
    EXPECT_FALSE(fs::exists(a / "0_0.tvg"));
    EXPECT_TRUE(fs::exists(a / "1_0.tvg"));

    trim_chunk_cache(root, 100, 50);  // the rest goes, and the emptied folders with it
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(root));
}

// ---- world generation -------------------------------------------------------------------------

std::string hex16(uint64_t v) {
    return fmt::format("{:016x}", v);
}

// A chunk is trusted only by the world generation that made it: the chunk of an older generator
// stays unread, while the same file under the running generation is read.
TEST(ChunkCacheGeneration, ChunksOfAnotherGenerationAreNotRead) {
    const uint64_t seed = 424'243;
    register_world_kind(seed, WorldKind::Islands);
    const uint64_t own = world_generation_fingerprint();
    EXPECT_NE(own, 0u);

    TempDir dir;
    ScopedSwitch env(Switch::ChunkCache, dir.path.c_str());
    const auto current = chunk_cache_entry(seed, ForestGenerator::Models);
    const auto explicit_own = chunk_cache_entry(seed, ForestGenerator::Models, own);
    const auto older = chunk_cache_entry(seed, ForestGenerator::Models, own ^ 1);
    const auto other = chunk_cache_entry(seed, ForestGenerator::Models, own ^ 2);
    ASSERT_TRUE(current && explicit_own && older && other);
    EXPECT_EQ(*current, *explicit_own);
    EXPECT_NE(*current, *older);
    EXPECT_NE(*older, *other);
    EXPECT_EQ(current->filename().string().substr(0, 17), hex16(own) + "-");
    // The generation changes only the prefix: the configuration's hash stays.
    EXPECT_EQ(current->filename().string().substr(16), older->filename().string().substr(16));

    // An all-air chunk stands for what an older generator made of this place.
    const Chunk generated = generate_chunk(seed, ForestGenerator::Models, 3, -1);
    ASSERT_GT(generated.blocks.present_sections(), 0u);
    const std::string stale = encode_chunk_file(Chunk(ChunkKey{3, -1}));
    fs::create_directories(*older);
    std::ofstream(*older / chunk_file_name(3, -1), std::ios::binary) << stale;
    expect_same_chunk(generated, load_or_store_cached_chunk(seed, ForestGenerator::Models, 3, -1));

    std::ofstream(*current / chunk_file_name(3, -1), std::ios::binary | std::ios::trunc) << stale;
    expect_same_chunk(Chunk(ChunkKey{3, -1}),
                      load_or_store_cached_chunk(seed, ForestGenerator::Models, 3, -1));
}

TEST(ChunkCacheGeneration, OtherGenerationsGoWhenTheCacheOpens) {
    TempDir dir;
    const fs::path root = dir.path / "root";
    const uint64_t own = 0x00000000000000a1;
    const std::string key = "0123456789abcdef";
    const fs::path mine = root / (hex16(own) + "-" + key);
    const fs::path older = root / (hex16(0xa2) + "-" + key);
    const fs::path legacy = root / key;  // named by the key hash alone, before generations
    const fs::path kept = root / (hex16(0xa3) + "-fedcba9876543210");
    write_file(mine / "0_0.tvg", 10, 10);
    write_file(older / "0_0.tvg", 10, 10);
    write_file(older / ".1_1.tvg.12-0.tmp", 10, 10);
    write_file(legacy / "-4_2.tvg", 10, 10);
    write_file(kept / "0_0.tvg", 10, 10);
    write_file(kept / "notes.txt", 10, 10);  // foreign: it and its folder stay
    // Names that are not world folders, and a link posing as one.
    write_file(root / "photos" / "0_0.tvg", 10, 10);
    write_file(root / (hex16(0xa4) + "_" + key) / "0_0.tvg", 10, 10);
    const fs::path elsewhere = dir.path / "elsewhere";
    write_file(elsewhere / "9_9.tvg", 10, 10);
    const fs::path link = root / (hex16(0xa5) + "-" + key);
    fs::create_directory_symlink(elsewhere, link);

    remove_other_generations(root, own);
    EXPECT_TRUE(fs::exists(mine / "0_0.tvg"));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_FALSE(fs::exists(kept / "0_0.tvg"));
    EXPECT_TRUE(fs::exists(kept / "notes.txt"));
    EXPECT_TRUE(fs::exists(root / "photos" / "0_0.tvg"));
    EXPECT_TRUE(fs::exists(root / (hex16(0xa4) + "_" + key) / "0_0.tvg"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(elsewhere / "9_9.tvg"));
}

// ---- damaged files ----------------------------------------------------------------------------

std::string read_whole_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A damaged file is never read as a chunk: the decoder refuses it, and the loader generates the
// chunk again and writes the file anew, in a world of each terrain kind.
TEST(ChunkCacheDamage, DamagedFilesAreRefusedAndTheChunkIsGeneratedAgain) {
    for (const auto& [seed, kind] :
         {std::pair{424'251ull, WorldKind::Islands}, {424'252ull, WorldKind::Biomes}}) {
        register_world_kind(seed, kind);
        const ChunkKey key{1, -2};
        const Chunk generated = generate_chunk(seed, ForestGenerator::Models, key.cx, key.cz);
        ASSERT_GT(generated.blocks.present_sections(), 0u);
        const std::string good = encode_chunk_file(generated);
        ASSERT_TRUE(decode_chunk_file(bytes_of(good), key).has_value());
        const std::string foreign =
            encode_chunk_file(generate_chunk(seed, ForestGenerator::Models, key.cx + 1, key.cz));
        // Magic, version, the origin, the top, the branch flag and the palette size.
        auto damages = test::damaged_files(good, 26, {0, 4, 8, 16, 20, 24, 25}, foreign);
        // The same chunk as the format before checksums wrote it.
        std::string older = good.substr(0, good.size() - 8);
        older[4] = 1;
        damages.push_back({"the file of the older format", older, true});
        for (const auto& d : damages)
            EXPECT_FALSE(decode_chunk_file(bytes_of(d.bytes), key).has_value()) << d.what;

        TempDir dir;
        ScopedSwitch env(Switch::ChunkCache, dir.path.c_str());
        const auto folder = chunk_cache_entry(seed, ForestGenerator::Models);
        ASSERT_TRUE(folder);
        fs::create_directories(*folder);
        const fs::path file = *folder / chunk_file_name(key.cx, key.cz);
        for (const auto& d : damages) {
            if (!d.through_loader) continue;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << d.bytes;
            expect_same_chunk(generated,
                              load_or_store_cached_chunk(seed, ForestGenerator::Models, key.cx, key.cz));
            EXPECT_EQ(read_whole_file(file), good) << d.what << ": rewritten";
        }
    }
}

}  // namespace
}  // namespace mf::world
