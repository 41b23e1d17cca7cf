#include "world/gen/surveys/cave_survey.h"

#include <cmath>

#include "base/num.h"
#include "world/caves/cave_mouths.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/column/spawn_point.h"
#include "world/gen/decor/cave_props.h"
#include "world/gen/surveys/crevasse_survey.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using base::json::Value;

constexpr int32_t kMouthCell = 80;
constexpr int32_t kThroughCell = 288;
constexpr int32_t kCrevasseSquare = 3200;

// Puts the seed's world kind back when the survey ends, however it ends.
class KindRestore {
public:
    explicit KindRestore(uint64_t seed) : seed_(seed), kind_(world_kind_of_seed(seed)) {
        if (kind_ != WorldKind::Biomes) register_world_kind(seed_, WorldKind::Biomes);
    }
    ~KindRestore() {
        if (kind_ != WorldKind::Biomes) register_world_kind(seed_, kind_);
    }
    KindRestore(const KindRestore&) = delete;
    KindRestore& operator=(const KindRestore&) = delete;

private:
    uint64_t seed_;
    WorldKind kind_;
};

}  // namespace

bool chunk_holds_cave(const Chunk& chunk) {
    for (int32_t z = chunk.z0 + 1; z <= chunk.z0 + kChunkSize; ++z)
        for (int32_t x = chunk.x0 + 1; x <= chunk.x0 + kChunkSize; ++x) {
            const auto h = chunk.height_at(x, z);
            if (!h) continue;
            for (int32_t y = kMinY; y <= int32_t{*h} - 2 && y <= kMaxY; ++y) {
                const Block b = chunk.block_at({x, y, z});
                if (b == Block::Air || b == Block::Water) return true;
            }
        }
    return false;
}

double cave_chunk_share(uint64_t with_caves, uint64_t sampled) {
    if (sampled == 0) return 0.0;
    return std::round(1000.0 * double(with_caves) / double(sampled)) / 10.0;
}

uint64_t cave_entrances_in(uint64_t seed, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    // Mouths open Biomes columns only.
    if (world_kind_of_seed(seed) != WorldKind::Biomes || !cave_mouths_enabled(seed)) return 0;
    if (x1 <= x0 || z1 <= z0) return 0;
    uint64_t n = 0;
    // A cell's mouth belongs to the square that holds the cell's corner, so that squares side by
    // side count each mouth once.
    const auto count = [&](int32_t side, auto of_cell) {
        const int32_t cx0 = base::floor_div(x0 + side - 1, side), cx1 = base::floor_div(x1 - 1, side);
        const int32_t cz0 = base::floor_div(z0 + side - 1, side), cz1 = base::floor_div(z1 - 1, side);
        for (int32_t cz = cz0; cz <= cz1; ++cz)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                if (of_cell(seed, cx, cz)) ++n;
    };
    count(kMouthCell, cave_mouth_of_cell);
    count(kThroughCell, through_tunnel_of_cell);
    return n;
}

Value survey_caves(uint64_t seed) {
    const KindRestore biomes(seed);
    const auto [sx, sz] = world_spawn_point(seed);
    const int32_t kx0 = base::floor_div(sx, kChunkSize) - kCaveSurveyReach;
    const int32_t kz0 = base::floor_div(sz, kChunkSize) - kCaveSurveyReach;
    const std::span<const CavePropEntry> catalogue = cave_prop_catalogue();
    uint64_t sampled = 0, with_caves = 0, props = 0, glowing = 0, hanging = 0;
    for (int32_t j = 0; j < kCaveSurveyGrid; ++j)
        for (int32_t i = 0; i < kCaveSurveyGrid; ++i) {
            const int32_t cx = kx0 + kCaveSurveyStep * i, cz = kz0 + kCaveSurveyStep * j;
            ++sampled;
            if (chunk_holds_cave(generate_chunk(seed, ForestGenerator::Models, cx, cz))) ++with_caves;
            // A chunk is exactly 2 × 2 cave cells.
            for (int32_t b = 0; b < 2; ++b)
                for (int32_t a = 0; a < 2; ++a)
                    for (const CaveProp& p : cave_props_of_cell(seed, 2 * cx + a, 2 * cz + b)) {
                        ++props;
                        if (p.entry >= catalogue.size()) continue;
                        glowing += catalogue[p.entry].glow ? 1 : 0;
                        hanging += catalogue[p.entry].ceiling ? 1 : 0;
                    }
        }
    const int32_t span = (kCaveSurveyGrid - 1) * kCaveSurveyStep + 1;
    const uint64_t entrances = cave_entrances_in(seed, kx0 * kChunkSize, kz0 * kChunkSize,
                                                 (kx0 + span) * kChunkSize, (kz0 + span) * kChunkSize);
    return Value::Object{{"seed", Value(seed)},
                         {"chunks_sampled", Value(sampled)},
                         {"chunks_with_caves", Value(with_caves)},
                         {"chunks_with_caves_pct", Value(cave_chunk_share(with_caves, sampled))},
                         {"entrances", Value(entrances)},
                         {"cave_props_placed", Value(props)},
                         {"cave_props_glowing", Value(glowing)},
                         {"cave_props_hanging", Value(hanging)},
                         {"crevasse_shapes", crevasse_shapes_survey(seed, 0, 0, kCrevasseSquare)}};
}

}  // namespace mf::world
