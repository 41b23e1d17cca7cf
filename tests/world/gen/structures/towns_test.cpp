// Town and structure templates, settlement plans and cells, the settlement fill through every
// sink, the towers and houses, and block shapes.
#include <gtest/gtest.h>
#include <zstd.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>
#include <span>

#include "base/num.h"
#include "embedded/structure_archive.h"
#include "embedded/town_archive_0.h"
#include "embedded/town_archive_1.h"
#include "embedded/town_archive_2.h"
#include "embedded/town_archive_3.h"
#include "embedded/town_archive_4.h"
#include "embedded/town_archive_5.h"
#include "embedded/town_archive_6.h"
#include "embedded/town_archive_7.h"
#include "base/panic.h"
#include "models/posed_part.h"
#include "world/core/sections.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/structures/building_pads.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/structures/settlements.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/mesh/mesh.h"
#include "world/relief/palette.h"
#include "world/seeds/world_kind.h"
#include "world/towns/block_shape.h"
#include "world/towns/templates.h"

namespace mf::world {
namespace {

// ---- Archive fixtures ----

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& text(const std::string& s) {
        u8(static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

std::vector<std::byte> towns_compress(const std::vector<uint8_t>& raw) {
    std::vector<std::byte> out(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 1);
    out.resize(n);
    return out;
}

// A structure archive of palette {"Brick", "Nonsense"} and one 3 × 2 template whose runs are
// given by the caller as (x, z, y, length, palette index).
Bytes small_archive(const std::vector<std::array<uint32_t, 5>>& runs) {
    Bytes a;
    a.u8('T').u8('V').u8('S').u8('1').u16(2).text("Brick").text("Nonsense").u16(1);
    a.u8(1).text("shed").u8(4).u16(3).u16(2).u16(0).u16(5).u32(static_cast<uint32_t>(runs.size()));
    for (const auto& r : runs)
        a.u16(r[0]).u16(r[1]).u16(r[2]).u16(r[3]).u8(r[4]);
    a.u8(0).u16(0).u16(0).u16(3).u16(2);  // no doors; footprint
    return a;
}

TEST(TemplateArchives, OursDecodeWithTheStatedCounts) {
    const auto& towns = town_templates();
    ASSERT_EQ(towns.size(), 8u);
    const float pi = base::kPi;
    for (const Template& t : towns) {
        EXPECT_EQ(t.kind, 0);
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.depth, 256);
        EXPECT_EQ(t.ground.size(), 256u * 256u);
        EXPECT_EQ(t.exits.size(), 3u) << t.name;
        EXPECT_GE(t.doors.size(), 53u) << t.name;
        EXPECT_LE(t.doors.size(), 89u) << t.name;
        ASSERT_TRUE(t.spawn);
        const bool heading_ok = t.heading == 0.0f || std::fabs(std::fabs(t.heading) - pi / 2) < 1e-6f ||
                                std::fabs(std::fabs(t.heading) - pi) < 1e-6f;
        EXPECT_TRUE(heading_ok) << t.heading;
        EXPECT_EQ(t.column_starts.back(), t.runs.size());
    }
    const auto& structures = structure_templates();
    ASSERT_EQ(structures.size(), 228u);
    std::map<int, int> per_category;
    for (const Template& t : structures) {
        ++per_category[t.category];
        EXPECT_GE(t.width, 11) << t.name;
        EXPECT_LE(t.width, 41) << t.name;
        EXPECT_GE(t.depth, 9) << t.name;
        EXPECT_LE(t.depth, 42) << t.name;
        EXPECT_TRUE(t.ground.empty());
        EXPECT_FALSE(t.spawn);
    }
    EXPECT_EQ(per_category, (std::map<int, int>{{1, 12}, {2, 20}, {3, 32}, {4, 100}, {5, 40}, {6, 24}}));
}

// A town's player arrives indoors: on a solid floor with two free cells to stand in, under a
// roof, with walls close by on at least three sides. Read from the template's own runs.
TEST(TemplateArchives, EveryTownSpawnStandsIndoors) {
    for (const Template& t : town_templates()) {
        const auto solid = [&t](int32_t x, int32_t y, int32_t z) {
            if (x < 0 || z < 0 || x >= t.width || z >= t.depth) return false;
            for (const BlockRun& r : t.column(x, z))
                if (y >= r.y && y < r.y + r.length) return is_solid(r.block);
            return false;
        };
        ASSERT_TRUE(t.spawn) << t.name;
        const int32_t x = base::floor_to<int32_t>(t.spawn->x), y = base::floor_to<int32_t>(t.spawn->level),
                      z = base::floor_to<int32_t>(t.spawn->z);
        EXPECT_TRUE(solid(x, y - 1, z)) << t.name << ": floor";
        EXPECT_FALSE(solid(x, y, z) || solid(x, y + 1, z)) << t.name << ": headroom";
        bool roof = false;
        for (int32_t j = 2; j <= 29 && !roof; ++j)
            roof = solid(x, y + j, z);
        EXPECT_TRUE(roof) << t.name;
        int walls = 0;
        for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            bool wall = false;
            for (int32_t k = 1; k <= 8 && !wall; ++k)
                wall = solid(x + k * dx, y + 1, z + k * dz);
            walls += wall ? 1 : 0;
        }
        EXPECT_GE(walls, 3) << t.name;
    }
}

TEST(TemplateArchives, DecodingRulesAndBadInput) {
    // Runs: a Brick run, an unknown-name run (Stone), a run past the palette (Stone), and one
    // outside the template (dropped); trailing bytes are ignored.
    Bytes a = small_archive({{0, 0, 1, 2, 0}, {2, 1, 0, 1, 1}, {2, 1, 3, 1, 9}, {3, 0, 0, 1, 0}});
    a.u8(0xAB).u8(0xCD);
    const auto decoded = decode_schematics(towns_compress(a.b));
    ASSERT_EQ(decoded.size(), 1u);
    const Template& t = decoded[0];
    EXPECT_EQ(t.name, "shed");
    EXPECT_EQ(t.category, 4);
    ASSERT_EQ(t.runs.size(), 3u);
    ASSERT_EQ(t.column(0, 0).size(), 1u);
    EXPECT_EQ(t.column(0, 0)[0].block, Block::Brick);
    EXPECT_TRUE(t.column(1, 0).empty()) << "an empty column has equal starts";
    ASSERT_EQ(t.column(2, 1).size(), 2u);
    EXPECT_EQ(t.column(2, 1)[0].block, Block::Stone);
    EXPECT_EQ(t.column(2, 1)[1].block, Block::Stone);
    EXPECT_EQ(t.footprint.width, 3);

    // Not an archive: empty lists, no error.
    EXPECT_TRUE(decode_schematics(towns_compress({'T', 'V', 'S', '1', 0, 0, 0})).empty()) << "7 bytes";
    EXPECT_TRUE(decode_schematics(towns_compress({'T', 'V', 'S', '2', 0, 0, 0, 0})).empty()) << "magic";
    const std::vector<std::byte> junk(64, std::byte{0x5A});
    EXPECT_TRUE(decode_schematics(junk).empty()) << "not zstd";
    auto frame = towns_compress(a.b);
    frame.resize(frame.size() - 3);
    EXPECT_TRUE(decode_schematics(frame).empty()) << "a cut frame";
    // Decompression stops at the cap rather than filling memory.
    std::vector<uint8_t> huge(kMaxArchiveBytes + 1, 0);
    std::memcpy(huge.data(), "TVS1", 4);
    EXPECT_TRUE(decode_schematics(towns_compress(huge)).empty());

    // A record cut short, or claiming an impossible size, is a broken archive.
    Bytes cut = small_archive({{0, 0, 1, 2, 0}});
    cut.b.resize(cut.b.size() - 5);
    EXPECT_THROW(decode_schematics(towns_compress(cut.b)), mf::Panic);
    Bytes wide;
    wide.u8('T').u8('V').u8('S').u8('1').u16(0).u16(1);
    wide.u8(1).text("wide").u8(1).u16(0xFFFF).u16(0xFFFF).u16(0).u16(0).u32(0);
    EXPECT_THROW(decode_schematics(towns_compress(wide.b)), mf::Panic);
}

// Bytes from 0x80 up as \xNN, so that failures print plain text.
std::string escaped(const std::string& s) {
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A template name keeps its valid UTF-8 and turns each byte of an invalid sequence into U+FFFD:
// overlong forms, surrogates, values past U+10FFFF and stray bytes.
TEST(TemplateArchives, NamesKeepValidUtf8AndReplaceTheRest) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string name, decoded;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xC2\xA9 1", "\xC2\xA9 1"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC1\xBF", r + r},
        {"\xE0\x80\x80", r + r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE2\x82", r + r},
    };
    for (const Case& c : cases) {
        Bytes a;
        a.u8('T').u8('V').u8('S').u8('1').u16(1).text("Brick").u16(1);
        a.u8(1).text(c.name).u8(4).u16(3).u16(2).u16(0).u16(5).u32(0);
        a.u8(0).u16(0).u16(0).u16(3).u16(2);
        const auto decoded = decode_schematics(towns_compress(a.b));
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(escaped(decoded[0].name), escaped(c.decoded));
    }
}

// Runs on or past the template's far edges are dropped; asking for a column outside it is a
// broken invariant.
TEST(TemplateArchives, RunsAndColumnsStayInsideTheTemplate) {
    const auto decoded = decode_schematics(towns_compress(
        small_archive({{2, 1, 0, 1, 0}, {3, 0, 0, 1, 0}, {0, 2, 0, 1, 0}, {2, 2, 0, 1, 0}}).b));
    ASSERT_EQ(decoded.size(), 1u);
    const Template& t = decoded[0];
    ASSERT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.column(2, 1).size(), 1u);
    EXPECT_EQ(t.column_starts.back(), 1u);
    for (const auto& [x, z] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}})
        EXPECT_THROW((void)t.column(x, z), mf::Panic) << x << " " << z;
}

// ---- The shipped archives as stored ----

std::vector<uint8_t> unpacked(std::span<const std::byte> packed) {
    const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return {};
    std::vector<uint8_t> raw(size);
    const size_t n = ZSTD_decompress(raw.data(), raw.size(), packed.data(), packed.size());
    if (ZSTD_isError(n)) return {};
    raw.resize(n);
    return raw;
}

// The fixed fields in front of an archive's first template.
struct ArchiveHead {
    std::string magic;
    std::vector<std::string> palette;
    uint32_t templates = 0;
    uint32_t kind = 0, category = 0, width = 0, depth = 0;
};

ArchiveHead read_head(const std::vector<uint8_t>& raw) {
    ArchiveHead h;
    size_t at = 0;
    const auto u8 = [&] { return at < raw.size() ? uint32_t{raw[at++]} : 0u; };
    const auto u16 = [&] { return u8() | u8() << 8; };
    const auto text = [&] {
        std::string s;
        for (uint32_t n = u8(); n > 0 && at < raw.size(); --n)
            s.push_back(static_cast<char>(raw[at++]));
        return s;
    };
    for (int i = 0; i < 4; ++i)
        h.magic.push_back(static_cast<char>(u8()));
    for (uint32_t n = u16(); n > 0 && at < raw.size(); --n)
        h.palette.push_back(text());
    h.templates = u16();
    h.kind = u8();
    (void)text();
    h.category = u8();
    h.width = u16();
    h.depth = u16();
    return h;
}

// Every town archive holds one 256 × 256 town over a 17-name palette; the structure archive holds
// 228 structures over a 21-name palette. Each palette name is one the decoder knows (any other
// would silently turn into Stone) and appears once.
TEST(TemplateArchives, ShippedArchivesKeepTheirPalettesAndCounts) {
    struct Case {
        const char* what;
        std::span<const std::byte> packed;
        size_t palette;
        uint32_t templates, kind, category, width, depth;
    };
    const Case cases[] = {
        {"town 0", embedded::town_archive_0(), 17, 1, 0, 0, 256, 256},
        {"town 1", embedded::town_archive_1(), 17, 1, 0, 0, 256, 256},
        {"town 2", embedded::town_archive_2(), 17, 1, 0, 0, 256, 256},
        {"town 3", embedded::town_archive_3(), 17, 1, 0, 0, 256, 256},
        {"town 4", embedded::town_archive_4(), 17, 1, 0, 0, 256, 256},
        {"town 5", embedded::town_archive_5(), 17, 1, 0, 0, 256, 256},
        {"town 6", embedded::town_archive_6(), 17, 1, 0, 0, 256, 256},
        {"town 7", embedded::town_archive_7(), 17, 1, 0, 0, 256, 256},
    };
    for (const Case& c : cases) {
        const ArchiveHead h = read_head(unpacked(c.packed));
        EXPECT_EQ(h.magic, "TVS1") << c.what;
        EXPECT_EQ(h.palette.size(), c.palette) << c.what;
        EXPECT_EQ(h.templates, c.templates) << c.what;
        EXPECT_EQ(h.kind, c.kind) << c.what;
        EXPECT_EQ(h.category, c.category) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.depth, c.depth) << c.what;
        EXPECT_EQ(std::set<std::string>(h.palette.begin(), h.palette.end()).size(), h.palette.size()) << c.what;
        for (const std::string& name : h.palette)
            EXPECT_NE(palette_block(name), Block::Stone) << c.what << ": " << name;
    }
    const ArchiveHead s = read_head(unpacked(embedded::structure_archive()));
    EXPECT_EQ(s.magic, "TVS1");
    EXPECT_EQ(s.palette.size(), 21u);
    EXPECT_EQ(s.templates, 228u);
    EXPECT_EQ(std::set<std::string>(s.palette.begin(), s.palette.end()).size(), s.palette.size());
    for (const std::string& name : s.palette)
        EXPECT_NE(palette_block(name), Block::Stone) << name;
    // Structures are kind 1 and come in pairs of two variants of one design.
    const auto& structures = structure_templates();
    for (size_t i = 0; i < structures.size(); ++i) {
        const Template& t = structures[i];
        EXPECT_EQ(t.kind, 1) << t.name;
        EXPECT_GE(t.category, 1) << t.name;
        EXPECT_LE(t.category, 6) << t.name;
        if (i % 2 == 1) EXPECT_EQ(t.category, structures[i - 1].category) << t.name;
        EXPECT_GE(t.footprint.width, 9) << t.name;
        EXPECT_LE(t.footprint.width, 42) << t.name;
        EXPECT_GE(t.footprint.depth, 7) << t.name;
        EXPECT_LE(t.footprint.depth, 40) << t.name;
    }
}

// A town's exits lie on three different edges and point straight out of the town; every door of
// a town or structure lies inside its template and faces along one axis.
TEST(TemplateArchives, ShippedExitsAndDoorsFaceOutward) {
    const std::set<std::pair<int, int>> axes = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const Template& t : town_templates()) {
        std::set<std::pair<int, int>> sides;
        for (const Exit& e : t.exits) {
            const std::pair<int, int> out = e.x == 0              ? std::pair{-1, 0}
                                            : e.x == t.width - 1 ? std::pair{1, 0}
                                            : e.z == 0            ? std::pair{0, -1}
                                            : e.z == t.depth - 1 ? std::pair{0, 1}
                                                                  : std::pair{0, 0};
            EXPECT_EQ((std::pair<int, int>{e.dx, e.dz}), out) << t.name << " exit " << e.x << " " << e.z;
            sides.insert(out);
        }
        EXPECT_EQ(sides.size(), 3u) << t.name;
    }
    for (const auto* table : {&town_templates(), &structure_templates()}) {
        for (const Template& t : *table) {
            for (const Door& d : t.doors) {
                EXPECT_LT(d.x, t.width) << t.name;
                EXPECT_LT(d.z, t.depth) << t.name;
                EXPECT_TRUE(axes.contains({d.dx, d.dz})) << t.name << " door " << d.x << " " << d.z;
            }
        }
    }
}

// ---- A seed with a town ----

// Registered at every use: a test that resets the seed registry forgets earlier registrations.
uint64_t cities_seed() {
    constexpr uint64_t seed = 0xC171'E500'0001ull;
    GeneratorOptions options;
    options.cities = true;
    if (!(*world_settings_of_seed(seed) == options)) register_world_settings(seed, options);
    return seed;
}

TEST(SettlementPlan, TownNearTheOriginWithRoads) {
    const uint64_t seed = cities_seed();
    ASSERT_TRUE(settlements_enabled(seed));
    const SharedPlan plan = settlement_plan_of_seed(seed);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan, settlement_plan_of_seed(seed)) << "cached";
    const auto centre = settlement_centre(seed);
    ASSERT_TRUE(centre);
    EXPECT_LE(std::abs(centre->first), 20);
    EXPECT_LE(std::abs(centre->second), 20);
    EXPECT_EQ(plan->origin_x, centre->first - 128);
    EXPECT_EQ((*settlement_info(seed))[2], 256);
    ASSERT_FALSE(plan->roads.empty());
    for (const Road& r : plan->roads) {
        EXPECT_GE(r.profile.size(), 53u) << "dry land is searched from step 50";
        for (size_t k = 0; k < r.profile.size(); ++k) {
            EXPECT_GE(r.profile[k], 7);
            if (k + 2 < r.profile.size()) {
                EXPECT_LE(std::abs(r.profile[k + 2] - r.profile[k]), 1);
            }
        }
        // Beside the road's axis from one step before its start to three past its end.
        const auto n = static_cast<int32_t>(r.profile.size());
        const auto at = [&](int32_t along, int32_t across) {
            return near_settlement(seed, r.start_x + along * r.dir_x - across * r.dir_z,
                                   r.start_z + along * r.dir_z + across * r.dir_x);
        };
        EXPECT_TRUE(at(n + 3, 6));
        EXPECT_TRUE(at(-1, -6));
    }
    // Seeds without cities, or of another kind, have no plan.
    constexpr uint64_t plain = 0xC171'E500'0002ull;
    EXPECT_FALSE(settlement_plan_of_seed(plain));
    constexpr uint64_t islands = 0xC171'E500'0003ull;
    GeneratorOptions options;
    options.cities = true;
    register_world_settings(islands, options);
    register_world_kind(islands, WorldKind::Islands);
    EXPECT_FALSE(settlement_plan_of_seed(islands));
    EXPECT_EQ(count_old_building_blocks(plain, 4), 0u);
}

TEST(SettlementPlan, NoOldBuildingsInATownWorld) {
    EXPECT_EQ(count_old_building_blocks(cities_seed(), 12), 0u);
}

TEST(SettlementCells, SitesKeepTheirRules) {
    const uint64_t seed = cities_seed();
    const auto info = *settlement_info(seed);
    int sites = 0;
    std::map<std::pair<int, int>, int> camps, towers;
    for (int32_t cz = -9; cz < 9; ++cz) {
        for (int32_t cx = -9; cx < 9; ++cx) {
            const auto site = settlement_cell(seed, cx, cz);
            if (!site) continue;
            ++sites;
            const Template& t = structure_templates().at(site->template_index);
            const int32_t sx = site->x0 + site->width / 2;
            const int32_t sz = site->z0 + site->depth / 2;
            const int32_t ex = std::max({info[0] - sx, sx - (info[0] + 255), 0});
            const int32_t ez = std::max({info[1] - sz, sz - (info[1] + 255), 0});
            EXPECT_GE(ex * ex + ez * ez, 149 * 149) << "sites keep away from the town";
            EXPECT_EQ(site->width, (site->rotation & 1) ? t.footprint.depth : t.footprint.width);
            if (t.category == 5) ++camps[{base::floor_div(cx, 3), base::floor_div(cz, 3)}];
            if (t.category == 1) ++towers[{base::floor_div(cx, 2), base::floor_div(cz, 2)}];
            const auto b = structure_bounds(*site, t);
            EXPECT_LE(b[0], site->x0);
            EXPECT_GE(b[2], site->x0 + site->width - 1);
            EXPECT_EQ(b[2] - b[0] + 1, (site->rotation & 1) ? t.depth : t.width);
        }
    }
    EXPECT_GT(sites, 0);
    for (const auto& [k, n] : camps)
        EXPECT_LE(n, 1);
    for (const auto& [k, n] : towers)
        EXPECT_LE(n, 1);
}

// Camps and towers: one chosen cell per aligned block of cells (3 × 3 for camps, 2 × 2 for
// towers), and only when that cell's own hash carries the flag bit; a cell whose hash leaves
// a remainder above 35 (of 100) holds nothing, and a site point lies in its cell's inner square.
TEST(SettlementCells, CampsAndTowersStandOnlyInTheChosenCellOfTheirBlock) {
    const uint64_t seed = cities_seed();
    const auto cell_hash = [&](int32_t cx, int32_t cz) {
        return mix(seed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0x61A715F2B9A92796ull);
    };
    const auto chosen = [&](int32_t cx, int32_t cz, int32_t n, uint64_t salt) {
        const int32_t bx = base::floor_div(cx, n), bz = base::floor_div(cz, n);
        const uint64_t q = mix(seed ^ widen(bx) * K1 ^ widen(bz) * K2 ^ salt);
        const auto pick = static_cast<int32_t>(n == 3 ? q % 9 : q & 3);
        return cx == n * bx + pick % n && cz == n * bz + pick / n;
    };
    int camps = 0, towers = 0, others = 0;
    for (int32_t cz = -24; cz < 24; ++cz) {
        for (int32_t cx = -24; cx < 24; ++cx) {
            const uint64_t h = cell_hash(cx, cz);
            const auto site = settlement_cell(seed, cx, cz);
            if (h % 100 > 35) {
                EXPECT_FALSE(site) << cx << ", " << cz;
                continue;
            }
            if (!site) continue;
            EXPECT_EQ(site->x0 + site->width / 2, cx * 160 + 40 + static_cast<int32_t>((h >> 8) % 80));
            EXPECT_EQ(site->z0 + site->depth / 2, cz * 160 + 40 + static_cast<int32_t>((h >> 20) % 80));
            EXPECT_EQ(site->rotation, (h >> 56) & 3);
            const uint8_t category = structure_templates().at(site->template_index).category;
            const bool camp = chosen(cx, cz, 3, 0x4E6C2DFA4F917E28ull) && (h & 0x20) != 0;
            const bool tower = !camp && chosen(cx, cz, 2, 0x4E6C2DFA4F91B418ull) && (h & 0x40) != 0;
            EXPECT_EQ(category == 5, camp) << cx << ", " << cz;
            EXPECT_EQ(category == 1, tower) << cx << ", " << cz;
            camps += camp, towers += tower, others += !camp && !tower;
        }
    }
    EXPECT_GT(camps, 0);
    EXPECT_GT(towers, 0);
    EXPECT_GT(others, 0);
}

// The town's runs stand in a generated chunk as stored, and the one-voxel probe of the fill
// answers the same block.
TEST(SettlementFill, ChunkNearTheTownHoldsTheTown) {
    const uint64_t seed = cities_seed();
    const SharedPlan plan = settlement_plan_of_seed(seed);
    const Template& town = town_templates().at(plan->town);
    // The chunk near the spawn whose columns hold the most town runs.
    const auto spawn = *settlement_spawn_point(seed);
    const int32_t scx = base::floor_div(static_cast<int32_t>(spawn[0]), kChunkSize);
    const int32_t scz = base::floor_div(static_cast<int32_t>(spawn[2]), kChunkSize);
    ChunkKey best{scx, scz};
    size_t most = 0;
    for (int32_t cz = scz - 3; cz <= scz + 3; ++cz) {
        for (int32_t cx = scx - 3; cx <= scx + 3; ++cx) {
            size_t runs = 0;
            for (int32_t z = cz * kChunkSize; z < (cz + 1) * kChunkSize; ++z)
                for (int32_t x = cx * kChunkSize; x < (cx + 1) * kChunkSize; ++x)
                    runs += town.column(x - plan->origin_x, z - plan->origin_z).size();
            if (runs > most) most = runs, best = {cx, cz};
        }
    }
    int matched = 0;
    const Chunk chunk = generate_chunk(seed, ForestGenerator::Legacy, best.cx, best.cz);
    for (int32_t z = best.cz * kChunkSize; z < (best.cz + 1) * kChunkSize; ++z) {
        for (int32_t x = best.cx * kChunkSize; x < (best.cx + 1) * kChunkSize; ++x) {
            for (const BlockRun& run : town.column(x - plan->origin_x, z - plan->origin_z)) {
                for (int32_t y = run.y; y < run.y + run.length; ++y) {
                    EXPECT_EQ(chunk.block_at({x, y, z}), run.block) << x << " " << y << " " << z;
                    ++matched;
                }
            }
        }
    }
    EXPECT_GT(matched, 100) << "buildings stand around the square";

    // A wall of the town: the probe of the fill answers the wall block.
    const Exit& exit = town.exits.at(0);
    int32_t wx = exit.x + plan->origin_x, wz = exit.z + plan->origin_z;
    // Step inward to the wall, beside the gate.
    wx -= exit.dx * 6 - exit.dz * 8;
    wz -= exit.dz * 6 + exit.dx * 8;
    const auto column = town.column(wx - plan->origin_x, wz - plan->origin_z);
    ASSERT_FALSE(column.empty());
    const BlockRun& wall = column.front();
    Block answer = Block::Air;
    BlockSink probe = BlockSink::for_probe(answer, {wx, wall.y, wz});
    settlement_fill(seed, probe);
    EXPECT_EQ(answer, wall.block);
    EXPECT_NE(answer, Block::Air);
}

TEST(SettlementFill, FarTileKeepsTheHighestTownBlock) {
    const uint64_t seed = cities_seed();
    const SharedPlan plan = settlement_plan_of_seed(seed);
    const Template& town = town_templates().at(plan->town);
    LodTileTarget tile;
    tile.origin_x = plan->origin_x + 96;
    tile.origin_z = plan->origin_z + 96;
    tile.cell = 2;
    const SinkBox box{tile.origin_x, kMinY, tile.origin_z, tile.origin_x + 67, kMaxY, tile.origin_z + 67};
    collect_far_voxel_structures(seed, tile, box);
    ASSERT_FALSE(tile.columns.empty());
    for (const auto& [key, top] : tile.columns) {
        int32_t highest = INT32_MIN;
        for (int32_t dz = 0; dz < 2; ++dz)
            for (int32_t dx = 0; dx < 2; ++dx)
                for (const BlockRun& r : town.column(96 + key.first * 2 + dx, 96 + key.second * 2 + dz))
                    if (is_solid(r.block)) highest = std::max(highest, r.y + r.length);
        // Driftwood of the natural shore under the town may stand higher.
        if (top.block != Block::Driftwood) {
            EXPECT_EQ(top.top, highest);
        }
    }
}

// A far-voxel tile's grid starts one cell before the tile's origin: every town column falls in
// grid column floor((x − origin + cell) / cell) and that column's top covers its highest run.
TEST(SettlementFill, FarTileStructureTopsLineUpWithTheTileGrid) {
    struct OriginCase {
        FarVoxelKey key;
        std::array<int32_t, 2> origin;
    } origins[] = {
        {{0, -1, 0}, {-64, 0}},
        {{5, 1, -1}, {2048, -2048}},
        {{0, 300, -129}, {19200, -8256}},
        {{1, 1 << 25, 0}, {0, 0}},  // wraps within 32 bits
    };
    for (const auto& c : origins)
        EXPECT_EQ(far_voxel_tile_origin(c.key), c.origin) << int(c.key.lod) << " " << c.key.x;

    const uint64_t seed = cities_seed();
    const SharedPlan plan = settlement_plan_of_seed(seed);
    const Template& town = town_templates().at(plan->town);
    for (const uint8_t level : {0, 2}) {
        const int32_t size = 64 << level;
        // The tile holding the most built town columns.
        std::map<std::pair<int32_t, int32_t>, int> built;
        for (int32_t z = 0; z < town.depth; ++z)
            for (int32_t x = 0; x < town.width; ++x)
                if (!town.column(x, z).empty())
                    ++built[{base::floor_div(plan->origin_x + x, size),
                             base::floor_div(plan->origin_z + z, size)}];
        const auto busiest = std::max_element(
            built.begin(), built.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        const FarVoxelKey key{level, busiest->first.first, busiest->first.second};
        const LodTileTarget tile = far_voxel_structure_tops(seed, key);
        const auto [ox, oz] = far_voxel_tile_origin(key);
        ASSERT_GT(tile.columns.size(), 100u) << int(level);
        for (const auto& [k, top] : tile.columns) {
            EXPECT_GE(k.first, 0);
            EXPECT_LE(k.first, 33);
            EXPECT_GE(k.second, 0);
            EXPECT_LE(k.second, 33);
        }
        int checked = 0;
        for (int32_t z = oz; z < oz + size; z += 3) {
            for (int32_t x = ox; x < ox + size; x += 3) {
                const int32_t tx = x - plan->origin_x, tz = z - plan->origin_z;
                if (tx < 0 || tx >= town.width || tz < 0 || tz >= town.depth) continue;
                int32_t highest = INT32_MIN;
                for (const BlockRun& r : town.column(tx, tz))
                    if (is_solid(r.block)) highest = std::max(highest, r.y + r.length);
                if (highest == INT32_MIN) continue;
                const auto cell = std::pair{base::floor_div(x - ox + tile.cell, tile.cell),
                                            base::floor_div(z - oz + tile.cell, tile.cell)};
                ASSERT_TRUE(tile.columns.contains(cell)) << x << " " << z;
                EXPECT_GE(tile.columns.at(cell).top, highest) << x << " " << z;
                ++checked;
            }
        }
        EXPECT_GT(checked, 50) << int(level);
    }
}

// The sites of the cells meeting a rectangle, rows of z then x, at each site's centre; none in a
// seed without towns.
TEST(SettlementCells, SitesInARectangleListEveryCellThatMeetsIt) {
    const uint64_t seed = cities_seed();
    const auto sites = settlement_sites_in_rect(seed, -800, -500, 799, 961);
    std::vector<SiteSummary> expected;
    for (int32_t cz = -4; cz <= 6; ++cz) {
        for (int32_t cx = -5; cx <= 4; ++cx) {
            const auto site = settlement_cell(seed, cx, cz);
            if (!site) continue;
            const Template& t = structure_templates().at(site->template_index);
            expected.push_back({site->x0 + site->width / 2, site->z0 + site->depth / 2, t.category, t.name});
        }
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(sites.size(), expected.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        EXPECT_EQ(sites[i].x, expected[i].x);
        EXPECT_EQ(sites[i].z, expected[i].z);
        EXPECT_EQ(sites[i].category, expected[i].category);
        EXPECT_EQ(sites[i].name, expected[i].name);
    }
    EXPECT_TRUE(settlement_sites_in_rect(0xC171'E500'0002ull, -800, -500, 799, 961).empty());
}

TEST(SettlementFill, RoadDeckCurbsLanternsAndPiers) {
    const uint64_t seed = cities_seed();
    const SharedPlan plan = settlement_plan_of_seed(seed);
    ASSERT_FALSE(plan->roads.empty());
    const Road& r = plan->roads.front();
    const auto probe = [&](int32_t f, int32_t j, int32_t dy) {
        const int32_t g = r.profile.at(static_cast<size_t>(f));
        const int32_t x = r.start_x + f * r.dir_x - j * r.dir_z;
        const int32_t z = r.start_z + f * r.dir_z + j * r.dir_x;
        Block b = Block::Dirt;
        BlockSink sink = BlockSink::for_probe(b, {x, g + dy, z});
        settlement_fill(seed, sink);
        return b;
    };
    EXPECT_EQ(probe(9, 0, -1), Block::Andesite);
    EXPECT_EQ(probe(9, 2, -1), Block::Limestone);
    EXPECT_EQ(probe(9, -2, 0), Block::Limestone) << "curb";
    EXPECT_EQ(probe(12, 2, 0), Block::Dirt) << "a curb gap writes nothing";
    EXPECT_EQ(probe(9, 1, 0), Block::Air) << "headroom";
    EXPECT_EQ(probe(8, 2, 1), Block::Lantern);
    EXPECT_EQ(probe(8, -2, 1), Block::Lantern);
    EXPECT_EQ(probe(8, 2, 0), Block::Limestone) << "the lantern stands on the curb";
    EXPECT_EQ(probe(4, 0, -2), Block::Stone) << "pier";
    EXPECT_EQ(probe(4, 2, -2), Block::Limestone) << "pier edge";
    // Headroom: the middle columns are cleared from the deck's top for four levels, the edge
    // columns from two above their curb to four above it, keeping the level just above it.
    EXPECT_EQ(probe(9, 0, 3), Block::Air);
    EXPECT_EQ(probe(9, 0, 4), Block::Dirt);
    EXPECT_EQ(probe(9, 2, 1), Block::Dirt);
    EXPECT_EQ(probe(9, -2, 2), Block::Air);
    EXPECT_EQ(probe(9, 2, 4), Block::Air);
    EXPECT_EQ(probe(9, -2, 5), Block::Dirt);
}

// The guarded writer of terrain decoration: nothing lands beside a road or outside the box.
TEST(SettlementFill, GuardedDecorationKeepsOffSettlementGround) {
    const uint64_t seed = cities_seed();
    const SharedPlan plan = settlement_plan_of_seed(seed);
    ASSERT_TRUE(plan && !plan->roads.empty());
    const Road& r = plan->roads.front();
    const int32_t rx = r.start_x + 10 * r.dir_x - 3 * r.dir_z, rz = r.start_z + 10 * r.dir_z + 3 * r.dir_x;
    ASSERT_TRUE(near_settlement(seed, rx, rz));
    int32_t fx = 6000;
    while (near_settlement(seed, fx, 6000))
        ++fx;
    struct Case {
        int32_t x, z;
        bool guarded, in_box, written;
    };
    const Case cases[] = {
        {rx, rz, true, true, false},   // beside the road
        {rx, rz, false, true, true},   // the plain form writes there
        {fx, 6000, true, true, true},  // off settlement ground
        {fx, 6000, true, false, false},
    };
    for (const Case& c : cases) {
        Block b = Block::Dirt;
        BlockSink sink = BlockSink::for_probe(b, {c.x, 40, c.z});
        if (c.guarded) sink = sink.near_settlements(seed);
        const int32_t y = c.in_box ? 40 : 41;
        settlement_guarded_set_block(sink, c.x, y, c.z, Block::Stone);
        EXPECT_EQ(b, c.written ? Block::Stone : Block::Dirt) << c.x << "," << c.z << " " << c.guarded;
        b = Block::Dirt;
        sink.put(c.x, y, c.z, Block::Stone);
        EXPECT_EQ(b, c.written ? Block::Stone : Block::Dirt) << "put " << c.x << "," << c.z;
    }
}

// Old houses and keeps of a world without a town: the probe of one cell answers what the
// chunk-sized fill writes there.
TEST(SettlementFill, OldBuildingsAgreeBetweenChunkAndProbe) {
    constexpr uint64_t seed = 0x01D0'B111'0007ull;
    int checked_sites = 0;
    for (int32_t cz = -6; cz < 6 && checked_sites < 2; ++cz) {
        for (int32_t cx = -6; cx < 6 && checked_sites < 2; ++cx) {
            const auto site = settlement_site_in_cell(seed, cx, cz);
            if (!site) continue;
            ++checked_sites;
            const int32_t g = sample_column_cached(seed, site->first, site->second).height;
            Chunk chunk(ChunkKey{base::floor_div(site->first, kChunkSize),
                                 base::floor_div(site->second, kChunkSize)});
            BlockSink sink = BlockSink::for_chunk(chunk);
            settlement_fill(seed, sink);
            int building = 0;
            for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; z += 2) {
                for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; x += 3) {
                    for (int32_t y = g - 1; y <= g + 13; ++y) {
                        Block b = Block::Air;
                        BlockSink one = BlockSink::for_probe(b, {x, y, z});
                        settlement_fill(seed, one);
                        EXPECT_EQ(b, chunk.block_at({x, y, z})) << x << " " << y << " " << z;
                        building += b == Block::Plaster || b == Block::Brick || b == Block::Tiles;
                    }
                }
            }
            EXPECT_GT(building, 0) << "a house or keep stands at the site";
        }
    }
    EXPECT_EQ(checked_sites, 2);
}

// The keep of a site whose old-building hash is a multiple of four, read cell by cell in its own
// frame: the gate arch, the slab over it and its posts, the crenels, the wall walk, the stair, the
// hall's windows and door, and the hearth.
TEST(SettlementFill, KeepPiecesStandWhereTheFrameOfTheirSitePutsThem) {
    constexpr uint64_t seed = 0x01D0'B111'0007ull;
    constexpr Block kUntouched = Block::Dirt;
    int keeps = 0;
    for (int32_t zc = -16; zc < 16 && keeps < 4; ++zc) {
        for (int32_t xc = -16; xc < 16 && keeps < 4; ++xc) {
            const auto site = settlement_site_in_cell(seed, xc, zc);
            if (!site) continue;
            const uint64_t h = mix(widen(xc) * K1 ^ widen(zc) * K2 ^ seed ^ 0xD50885C536379E0Dull);
            if (h % 4 != 0) continue;
            ++keeps;
            const auto [sx, sz] = *site;
            const int32_t y = column_with_options(seed, sx, sz).height;
            const uint64_t r = (h >> 10) & 3;
            const int32_t W = (h & 0x10) != 0 ? 11 : 12;
            const auto at = [&](int32_t lx, int32_t level, int32_t lz) {
                const int32_t x = r == 0 ? sx + lx : r == 1 ? sx - lz : r == 2 ? sx - lx : sx + lz;
                const int32_t z = r == 0 ? sz + lz : r == 1 ? sz + lx : r == 2 ? sz - lz : sz - lx;
                Block b = kUntouched;
                BlockSink sink = BlockSink::for_probe(b, {x, y + level, z});
                settlement_fill(seed, sink);
                return b;
            };
            enum Kind { Open, Wall, Exactly };
            struct Case {
                int32_t lx, level, lz;
                Kind kind;
                Block block;
                const char* what;
            };
            const Case cases[] = {
                {0, 3, 10, Open, {}, "the middle of the gate is open to level 3"},
                {0, 4, 10, Wall, {}, "above the arch"},
                {2, 2, 10, Open, {}, "beside the middle the gate is open to level 2"},
                {2, 3, 10, Wall, {}, "above the side of the arch"},
                {0, 3, 9, Open, {}, "no wall walk behind the gate"},
                {-3, 5, 10, Exactly, Block::DarkStone, "slab over the gate"},
                {3, 5, 11, Exactly, Block::DarkStone, "slab over the gate"},
                {4, 5, 11, Open, {}, "the slab ends at the posts"},
                {-4, 5, 11, Open, {}, "the slab ends at the posts"},
                {0, 6, 11, Open, {}, "the slab is one level thick"},
                {3, 4, 10, Exactly, Block::Brick, "gate post"},
                {-3, 0, 11, Exactly, Block::Brick, "gate post"},
                {3, 3, 12, Exactly, Block::Lantern, "lantern before the post"},
                {-3, 3, 12, Exactly, Block::Lantern, "lantern before the post"},
                {4, 3, 9, Exactly, Block::Stone, "wall walk inside the front wall"},
                {W - 1, 3, 0, Exactly, Block::Stone, "wall walk inside the side wall"},
                {W, 4, 0, Wall, {}, "side wall"},
                {W + 1, 4, 0, Open, {}, "outside the side wall"},
                {W, 5, 0, Wall, {}, "merlon"},
                {W, 5, 1, Open, {}, "crenel where lz mod 3 is 1"},
                {W, 5, -2, Open, {}, "crenel where the floored lz mod 3 is 1"},
                {W - 2, 0, 2, Exactly, Block::Brick, "first stair step"},
                {W - 2, 1, 2, Open, {}, "above the first step"},
                {W - 2, 3, -1, Exactly, Block::Brick, "top stair step"},
                {W - 2, 3, -2, Exactly, Block::Brick, "landing"},
                {-1, 2, -9, Exactly, Block::Glass, "hall window"},
                {-1, 3, -2, Exactly, Block::Glass, "hall window"},
                {5, 2, -9, Exactly, Block::Glass, "hall window"},
                {-2, 2, -9, Exactly, Block::Plaster, "hall wall beside the window"},
                {0, 2, -9, Exactly, Block::Timber, "hall wall post"},
                {1, 0, -2, Open, {}, "hall door"},
                {2, 3, -2, Exactly, Block::Plaster, "over the hall door"},
                {3, 1, 3, Exactly, Block::Lantern, "courtyard hearth"},
                {4, 0, 4, Exactly, Block::Brick, "courtyard hearth"},
            };
            for (const Case& c : cases) {
                const Block b = at(c.lx, c.level, c.lz);
                switch (c.kind) {
                    case Open:
                        EXPECT_TRUE(b == kUntouched || b == Block::Air) << c.what << " " << int(b);
                        break;
                    case Wall:
                        EXPECT_TRUE(b == Block::Brick || b == Block::DarkStone || b == Block::Moss)
                            << c.what << " " << int(b);
                        break;
                    case Exactly:
                        EXPECT_EQ(b, c.block) << c.what;
                        break;
                }
            }
        }
    }
    EXPECT_EQ(keeps, 4);
}

// ---- Pieces ----

constexpr uint64_t kPieceSeed = 0x70E5'0042;

TEST(StructurePieces, HouseCountsTheSameInEveryRotation) {
    const int32_t x = 40, z = -70;
    const int32_t y = sample_column_cached(kPieceSeed, x, z).height;
    for (const bool large : {false, true}) {
        std::vector<uint32_t> counts;
        for (uint64_t r = 0; r < 4; ++r) {
            uint32_t count = 0;
            BlockSink sink =
                BlockSink::for_building_count(count, {x - 20, y - 10, z - 20, x + 20, y + 20, z + 20});
            build_house(kPieceSeed, sink, x, y, z, r, large, 0);
            counts.push_back(count);
        }
        EXPECT_GT(counts[0], 100u);
        for (const uint32_t c : counts)
            EXPECT_EQ(c, counts[0]) << "large " << large;
    }
    // A house whose reach misses the box writes nothing.
    uint32_t none = 0;
    BlockSink far = BlockSink::for_building_count(none, {x + 13, y, z, x + 30, y + 5, z + 5});
    build_house(kPieceSeed, far, x, y, z, 0, true, 0);
    EXPECT_EQ(none, 0u);
}

TEST(StructurePieces, TowerThroughChunkProbeAndBoxes) {
    const int32_t x = 30, z = 30;
    const int32_t y = sample_column_cached(kPieceSeed, x, z).height;
    Chunk chunk(ChunkKey{1, 1});
    BlockSink sink = BlockSink::for_chunk(chunk);
    const Placement p{&sink, 0, x, y, z};
    build_tower(kPieceSeed, p, 0, 0, 12, -1, false);
    // Door at (cx, cz − 3) levels 0..2, slits at 5, 6, 10, courses at 2, merlons at 12.
    EXPECT_EQ(chunk.block_at({x, y, z - 3}), Block::Air);
    EXPECT_EQ(chunk.block_at({x, y + 5, z + 3}), Block::Air);
    EXPECT_EQ(chunk.block_at({x + 3, y + 2, z + 1}), Block::Stone);
    EXPECT_EQ(chunk.block_at({x, y + 12, z + 4}), Block::Brick);
    EXPECT_EQ(chunk.block_at({x - 2, y + 12, z}), Block::Lantern);
    EXPECT_EQ(chunk.block_at({x + 2, y + 11, z + 1}), Block::Air) << "the hatch";
    // The probe at a wall cell answers what the chunk holds there.
    const BlockPos wall{x + 3, y + 1, z - 2};
    ASSERT_TRUE(is_solid(chunk.block_at(wall)));
    Block answer = Block::Air;
    BlockSink probe = BlockSink::for_probe(answer, wall);
    build_tower(kPieceSeed, Placement{&probe, 0, x, y, z}, 0, 0, 12, -1, false);
    EXPECT_EQ(answer, chunk.block_at(wall));

    // Boxes: rotation 5 acts as 1; the counter counts only building blocks.
    uint32_t count = 0;
    BlockSink counter = BlockSink::for_building_count(count, {-100, -100, -100, 100, 100, 100});
    rotate_footprint({&counter, 0, 0, 0, 0}, {0, 0, 0}, {1, 2, 3}, Block::Timber);
    EXPECT_EQ(count, 24u);
    rotate_footprint({&counter, 0, 0, 0, 0}, {0, 0, 0}, {1, 2, 3}, Block::Brick);
    EXPECT_EQ(count, 24u);
    Block line = Block::Air;
    BlockSink at = BlockSink::for_probe(line, {6, 5, 23});
    // Rotation 5 turns (lx, lz) to (x − lz, z + lx): the local line lx = 3, lz −5..5 lies along x.
    rotate_footprint({&at, 5, 10, 0, 20}, {3, 5, -5}, {3, 5, 5}, Block::Planks);
    EXPECT_EQ(line, Block::Planks);
    Block untouched = Block::Dirt;
    BlockSink miss = BlockSink::for_probe(untouched, {0, 0, 0});
    rotate_footprint({&miss, 0, 50, 0, 50}, {0, 0, 0}, {2, 2, 2}, Block::Planks);
    EXPECT_EQ(untouched, Block::Dirt);
}

// ---- Block shapes ----

TEST(BlockShapes, OverlapAndRayForStairsFencesAndBeams) {
    const std::array<float, 3> o{10.0f, 5.0f, -3.0f};
    struct OverlapCase {
        uint8_t code;
        std::array<float, 3> lo, hi;
        bool overlaps;
    } overlap_cases[] = {
        {4, {10.1f, 5.6f, -2.9f}, {10.4f, 5.9f, -2.6f}, false},         // above the low half of the stair
        {4, {10.6f, 5.6f, -2.9f}, {10.9f, 5.9f, -2.6f}, true},          // in the raised +x half
        {4, {10.1f, 5.5f, -2.9f}, {10.4f, 5.9f, -2.6f}, false},         // resting on the slab: touching
        {30, {10.0f, 5.0f, -3.0f}, {10.4375f, 6.0f, -2.5625f}, false},  // touches post and arms only
        {30, {10.0f, 5.0f, -2.6f}, {10.5f, 6.0f, -2.4f}, true},         // the −x arm
        {15, {10.0f, 5.0f, -2.6f}, {10.4f, 6.0f, -2.4f}, false},        // a lone post
        {88, {10.9f, 5.3f, -2.7f}, {11.2f, 5.6f, -2.4f}, true},         // the +x arm of the beam
        {88, {9.0f, 5.3f, -2.7f}, {10.2f, 5.6f, -2.4f}, false},         // no −x arm
    };
    for (const auto& c : overlap_cases) {
        bool hit = false;
        block_shape_overlaps(c.code, o, c.lo, c.hi, hit);
        EXPECT_EQ(hit, c.overlaps) << int(c.code) << " " << c.lo[0] << " " << c.lo[1];
    }

    // Straight down onto the stair's low half lands on its top at y + 0.5.
    ShapeRayHit r;
    block_shape_ray_hit(4, o, {10.25f, 7.0f, -2.5f}, {0.0f, -1.0f, 0.0f}, r);
    EXPECT_EQ(r.hit, 1u);
    EXPECT_FLOAT_EQ(r.t, 1.5f);
    EXPECT_EQ(r.normal, (std::array<int32_t, 3>{0, 1, 0}));
    // Parallel to z beside the fence post: missed.
    ShapeRayHit miss;
    block_shape_ray_hit(15, o, {10.2f, 5.5f, -5.0f}, {0.0f, 0.0f, 1.0f}, miss);
    EXPECT_EQ(miss.hit, 0u);
    // From inside the beam: t 0, no normal.
    ShapeRayHit inside;
    block_shape_ray_hit(83, o, {10.5f, 5.5f, -2.5f}, {1.0f, 0.0f, 0.0f}, inside);
    EXPECT_EQ(inside.hit, 1u);
    EXPECT_EQ(inside.t, 0.0f);
    EXPECT_EQ(inside.normal, (std::array<int32_t, 3>{0, 0, 0}));
    // A nearer earlier hit stays; at equal t the first box keeps the record.
    ShapeRayHit kept{1, 0.25f, {1, 0, 0}};
    block_shape_ray_hit(4, o, {10.25f, 7.0f, -2.5f}, {0.0f, -1.0f, 0.0f}, kept);
    EXPECT_EQ(kept.t, 0.25f);
    ShapeRayHit from_x;
    block_shape_ray_hit(30, o, {8.0f, 5.5f, -2.5f}, {1.0f, 0.0f, 0.0f}, from_x);
    EXPECT_FLOAT_EQ(from_x.t, 2.0f);
    EXPECT_EQ(from_x.normal, (std::array<int32_t, 3>{-1, 0, 0}));

    EXPECT_EQ(shape_centre_span(0), (std::pair{0.0f, 1.0f}));
    EXPECT_EQ(shape_centre_span(11), (std::pair{0.0f, 1.0f}));
    EXPECT_EQ(shape_centre_span(1), (std::pair{0.0f, 0.5f}));
    EXPECT_EQ(shape_centre_span(71), (std::pair{0.8125f, 1.0f}));
}

// Triangles go after what the mesh holds, each with its own three indices.
TEST(BlockShapes, PushTriangleAppendsVerticesAndIndices) {
    MeshBuffers mesh;
    mesh.vertices.resize(4);
    mesh.indices = {0, 1, 2};
    TriangleSource tri;
    tri.corners = {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    tri.normal = {0.0f, 0.0f, 1.0f};
    tri.tile = 6;
    EXPECT_EQ(push_triangle(mesh, tri), 6u);
    tri.corners[2] = {1.0f, 1.0f, 0.0f};
    EXPECT_EQ(push_triangle(mesh, tri), 9u);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(mesh.vertices.size(), 10u);
    EXPECT_EQ(mesh.vertices[5].x, 1.0f);
    EXPECT_EQ(mesh.vertices[9].y, 1.0f);
    EXPECT_EQ(mesh.vertices[9].nz, 1.0f);
    EXPECT_EQ(mesh.vertices[9].tile, 6u);
}

// A block shown as an item: one unit-cube part per box of its item shape, kept in place about
// the centre of the shape's bounds; a plain block is one part with the transform itself.
TEST(BlockShapes, ItemPartsKeepTheBoxesAboutTheCentreOfTheShape) {
    const glm::mat4 place = glm::translate(glm::mat4(1.0f), {2.0f, 3.0f, 4.0f});
    const glm::vec4 tint{0.5f, 0.6f, 0.7f, 1.0f};
    struct Case {
        Block block;
        std::size_t parts;
        glm::vec3 first_centre, first_size;  // of the first part, before `place`
    } cases[] = {
        // Ladder 66: bounds x 3..13, y 0..16, z 14..16; its first rail is (3,0,14,5,16,16).
        {Block::Ladder, 5, {-0.25f, 0.0f, 0.0f}, {0.125f, 1.0f, 0.125f}},
        {Block::Rug, 1, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0625f, 1.0f}},
        // Twig 217: the core box alone.
        {Block::GoldTwig, 1, {0.0f, 0.0f, 0.0f}, {0.625f, 0.625f, 0.625f}},
        // Root 150 (low base with arms, bits 0 and 1): base (4,0,4,12,6,12) within x 0..16, y 0..6.
        {Block::Root, 3, {0.0f, 0.0f, 0.0f}, {0.5f, 0.375f, 0.5f}},
        {Block::Shutter, 1, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.1875f}},
        {Block::Stone, 1, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        block_item_instances(c.block, parts, place, tint, 77);
        ASSERT_EQ(parts.size(), c.parts) << block_name(c.block);
        const glm::mat4 m = parts[0].model;
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(m[3][a], place[3][a] + c.first_centre[a]) << block_name(c.block) << " axis " << a;
            EXPECT_FLOAT_EQ(m[a][a], c.first_size[a]) << block_name(c.block) << " axis " << a;
        }
        for (const auto& p : parts) {
            EXPECT_EQ(p.tint, tint);
            EXPECT_EQ(p.packed_material, 77u);
            EXPECT_EQ(p.shape, 0u);
            EXPECT_EQ(p.neighbours[0], glm::mat4(1.0f));
        }
    }
    // Branch and Birch branch share their shape, Twig and Gold twig theirs.
    EXPECT_EQ(block_item_shape(Block::Branch), block_item_shape(Block::BirchBranch));
    EXPECT_EQ(block_item_shape(Block::Root), 150);
    EXPECT_EQ(block_item_shape(Block::HangingIron), 63);
}

}  // namespace
}  // namespace mf::world
