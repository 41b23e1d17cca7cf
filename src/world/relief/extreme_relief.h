#pragma once
// Extreme relief: the landmark features of Biomes worlds (tablelands, an abyss, a cataract,
// needles, a rift, a caldera, arches and cascade terraces), their records, how a chosen site is
// turned into a feature, and the position lookups every generator thread uses.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::world {

enum class ExtremeKind : uint8_t {
    TitanTablelands = 0,
    TheAbyss = 1,
    TheCataract = 2,
    NeedleForest = 3,
    GreatRift = 4,
    Caldera = 5,
    SkyArches = 6,
    CascadeTerraces = 7,
};

struct ExtremeKindInfo {
    std::string_view slug;
    std::string_view display_name;
    float min_radius;
    float preferred_radius;
};

const ExtremeKindInfo& extreme_kind_info(ExtremeKind kind);

// The kinds by descending minimum radius, ties by value: the order forced features are placed in.
inline constexpr std::array<ExtremeKind, 8> kExtremeForcedOrder = {
    ExtremeKind::TheCataract,  ExtremeKind::CascadeTerraces, ExtremeKind::TitanTablelands,
    ExtremeKind::GreatRift,    ExtremeKind::TheAbyss,        ExtremeKind::Caldera,
    ExtremeKind::NeedleForest, ExtremeKind::SkyArches};

// An island hanging over the abyss.
struct FloatingIsland {
    float x = 0.0f, z = 0.0f;
    uint64_t hash = 0;
    float radius = 0.0f;
    float top = 0.0f;
    float extent = 0.0f;  // never smaller than radius
};

// A round pillar: a mesa, a needle or a rock pillar.
struct ExtremePillar {
    float x = 0.0f, z = 0.0f;
    uint64_t hash = 0;
    float radius = 0.0f;
    float top = 0.0f;
};

struct ExtremeArch {
    float ax = 0.0f, az = 0.0f, bx = 0.0f, bz = 0.0f;  // the two feet
    float top = 0.0f;
    float major = 0.0f, minor = 0.0f;
};

struct ExtremeFall {
    float start_x = 0.0f, start_z = 0.0f;  // the lip
    float dir_x = 0.0f, dir_z = 0.0f;
    float end_x = 0.0f, end_z = 0.0f;
    float width = 0.0f;
    int32_t top = 0;
    int32_t bottom = 0;
    float foot = 0.0f;  // 0 for falls into the abyss
    uint8_t style = 0;  // 0 terrace, 1 cataract, 2 abyss
};

// A site a feature may be built on; lives only while a layout is built.
struct ExtremeCandidate {
    float x = 0.0f, z = 0.0f;
    uint64_t island_id = 0;
    uint64_t hash = 0;
    float inland = 0.0f;
    float climate_a = 0.0f, climate_b = 0.0f;  // warmth and wetness of the region's biome
    uint8_t biome = 0;
    uint8_t biome_variant = 0;
    uint8_t island_size = 0;  // 0 small, 1 medium, 2 big
};

struct ExtremeFeature {
    std::vector<FloatingIsland> floating_islands;
    std::vector<ExtremePillar> pillars;
    std::vector<ExtremeArch> arches;
    std::vector<ExtremeFall> falls;
    float centre_x = 0.0f, centre_z = 0.0f;
    float dir_x = 1.0f, dir_z = 0.0f;
    uint64_t hash = 0;
    uint64_t island_id = 0;
    float radius = 0.0f;
    uint8_t biome = 0;
    uint8_t biome_variant = 0;
    bool forced = false;
    uint8_t island_size = 0;
    ExtremeKind kind = ExtremeKind::TitanTablelands;
};

ExtremeFeature build_extreme_feature(uint64_t seed, ExtremeKind kind, const ExtremeCandidate& candidate,
                                     float radius, bool forced);

// Distance of the abyss rim from the feature's centre, with the rim noise taken at (px, pz).
float abyss_rim_distance(const ExtremeFeature& feature, uint64_t seed, float px, float pz);

// The point 5 m beyond the rim of a sky-arches bowl in direction theta.
std::pair<float, float> arch_rim_point(const ExtremeFeature& feature, uint64_t seed, float theta);

// True for Biomes worlds whose options (if registered) keep structures on.
bool extreme_relief_allowed(uint64_t seed);

// The feature whose radius × 1.02 holds (x, z), found through its 256 m cell; null when there is
// none or extreme relief is off. Features live for the rest of the process.
const ExtremeFeature* extreme_relief_cell(uint64_t seed, float x, float z);

struct NearestExtremeFall {
    ExtremeFall fall;
    float distance = 0.0f;
};

// The fall whose lip is nearest to (x, z) among features within radius + 300 m.
std::optional<NearestExtremeFall> nearest_extreme_fall(uint64_t seed, float x, float z);

}  // namespace mf::world
