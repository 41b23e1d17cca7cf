#include "world/hell/hell_survey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "world/caves/cavern_lattice.h"
#include "world/core/block.h"
#include "world/core/sections.h"
#include "world/hell/hell.h"
#include "world/hell/hell_flora_survey.h"
#include "world/hell/hell_regions.h"
#include "world/hell/hell_relief.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr int32_t kSurveyHalf = 600;
constexpr int32_t kSurveyStep = 8;

bool survey_special(Block b) {
    return b == Block::SoulSand || b == Block::EmberOre || b == Block::HellBrimstone || b == Block::Nylium ||
           b == Block::HellBedrock || b == Block::MagmaBrick || b == Block::WeepingObsidian;
}

bool survey_lava_covered(const HellColumn& c) {
    return c.lava_column || c.lava_level > c.floor;
}

// The quantile of a sorted list at index trunc((n − 1) · q); 0 for an empty list.
int64_t survey_quantile(const std::vector<int32_t>& v, double q) {
    if (v.empty()) return 0;
    return v[static_cast<std::size_t>(static_cast<double>(v.size() - 1) * q)];
}

Value survey_quantiles(const std::vector<int32_t>& v,
                       std::initializer_list<std::pair<const char*, double>> qs) {
    Value::Object o;
    for (const auto& [name, q] : qs)
        o.emplace(name, Value(survey_quantile(v, q)));
    return Value(std::move(o));
}

Value survey_fraction(uint64_t part, uint64_t whole) {
    return Value(
        static_cast<double>(static_cast<float>(part) / static_cast<float>(std::max<uint64_t>(whole, 1))));
}

Value survey_counts(const std::map<std::string, uint64_t>& m) {
    Value::Object o;
    for (const auto& [k, n] : m)
        o.emplace(k, Value(n));
    return Value(std::move(o));
}

// Whether carving applies at level y of the column (the rule of the block fill).
bool survey_carving_applies(const HellColumn& c, int32_t y) {
    if (c.solid || y >= c.ceiling) return true;
    const bool keeps_five = c.platform || (survey_lava_covered(c) && c.floor < c.ceiling);
    return y < c.floor - (keeps_five ? 5 : 1);
}

double survey_chunk_fill_ms(uint64_t seed) {
    {
        Chunk warm(ChunkKey{0, 0});
        hell_section_fill(seed, warm);
    }
    const auto start = std::chrono::steady_clock::now();
    for (const ChunkKey key : {ChunkKey{0, 0}, ChunkKey{1, 0}, ChunkKey{0, 1}, ChunkKey{1, 1}}) {
        Chunk chunk(key);
        hell_section_fill(seed, chunk);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::round(s * 1000.0 / 4.0 * 10.0) / 10.0;
}

}  // namespace

Value survey_hell(uint64_t seed) {
    uint64_t columns = 0, open = 0, lava = 0, falls = 0, spanned = 0, rock = 0, carved = 0;
    double air_sum = 0.0;
    std::vector<int32_t> heights, floors;
    std::map<std::string, uint64_t> specials, tops, regions;
    for (int32_t z = -kSurveyHalf; z <= kSurveyHalf; z += kSurveyStep) {
        for (int32_t x = -kSurveyHalf; x <= kSurveyHalf; x += kSurveyStep) {
            const HellColumn c = hell_column(seed, x, z);
            ++columns;
            ++regions[std::string(hell_region_display_name(c.region))];
            const bool is_open = !c.solid && c.floor < c.ceiling;
            if (is_open) {
                heights.push_back(c.ceiling - c.floor);
                floors.push_back(c.floor);
                const int32_t bottom = c.lava_column ? c.floor : std::max(c.floor, c.lava_level);
                const int32_t span = c.has_span ? c.span_top - c.span_bottom : 0;
                air_sum += static_cast<double>(std::max(c.ceiling - bottom - span, 0));
                ++open;
                lava += survey_lava_covered(c) ? 1 : 0;
                falls += c.lava_column ? 1 : 0;
                spanned += c.has_span ? 1 : 0;
                if (!survey_lava_covered(c))
                    ++tops[std::string(block_name(hell_block_at(seed, c, x, c.floor - 1, z)))];
            }
            for (int32_t y = -28; y <= 254; y += 3) {
                const Block b = hell_block_at(seed, c, x, y, z);
                if (survey_special(b)) ++specials[std::string(block_name(b))];
            }
            for (int32_t y = -24; y <= 252; y += 4) {
                if (!survey_carving_applies(c, y)) continue;
                const HellCavernLattice lattice = hell_cavern_lattice(seed, {x, y, z}, {1, 1, 1});
                ++rock;
                carved += hell_cavern_open(lattice, x, y, z) ? 1 : 0;
            }
        }
    }
    std::sort(heights.begin(), heights.end());
    std::sort(floors.begin(), floors.end());
    const float open_fraction = static_cast<float>(open) / static_cast<float>(std::max<uint64_t>(columns, 1));

    const HellRelief& relief = hell_relief();
    std::vector<std::pair<std::string, uint64_t>> per_archetype;
    for (uint8_t a = 0; a < kHellArchetypeCount; ++a)
        per_archetype.emplace_back(std::string(hell_archetype_name(a)), relief.groups[a].size());
    Value::Object archetypes;
    for (const auto& [name, n] : per_archetype)
        archetypes.emplace(name, Value(n));

    Value::Object o;
    o.emplace("columns", Value(columns));
    o.emplace("open_fraction", Value(static_cast<double>(open_fraction)));
    o.emplace("pillar_fraction", Value(static_cast<double>(1.0f - open_fraction)));
    o.emplace("lava_fraction_of_open", survey_fraction(lava, open));
    o.emplace("lava_fall_columns", Value(falls));
    o.emplace("bridge_ledge_fraction_of_open", survey_fraction(spanned, open));
    o.emplace(
        "cavern_height_m",
        survey_quantiles(heights, {{"min", 0.0}, {"p10", 0.1}, {"median", 0.5}, {"p90", 0.9}, {"max", 1.0}}));
    o.emplace("open_air_m3", Value(static_cast<int64_t>(std::round(64.0 * air_sum))));
    o.emplace("open_air_m3_per_km2",
              Value(static_cast<int64_t>(std::round(64.0 * air_sum / 1'442'401.0 * 1'000'000.0))));
    o.emplace("mean_open_air_height_m",
              Value(std::round(air_sum / static_cast<double>(std::max<uint64_t>(columns, 1)) * 10.0) / 10.0));
    o.emplace("rock_carved_by_caves", survey_fraction(carved, rock));
    o.emplace("chunk_fill_ms", Value(survey_chunk_fill_ms(seed)));
    o.emplace("floor_m",
              survey_quantiles(
                  floors,
                  {{"min", 0.0}, {"p10", 0.1}, {"median", 0.5}, {"p90", 0.9}, {"p99", 0.99}, {"max", 1.0}}));
    o.emplace("special_blocks_sampled", survey_counts(specials));
    o.emplace("walkable_tops", survey_counts(tops));
    o.emplace("flora", survey_hell_flora(seed, 0, 0, 10));
    o.emplace("biomes", survey_counts(regions));
    o.emplace("gaea_tiles", Value(static_cast<uint64_t>(relief.tiles.size())));
    o.emplace("gaea_tiles_per_archetype", Value(std::move(archetypes)));
    return Value(std::move(o));
}

}  // namespace mf::world
