#pragma once
// Landmark shapes of the large relief features in island columns: the height a column blends
// toward inside a feature, and the queries that say where a feature's water, lava and plank
// bridges lie. The island column and the finished island column call the same queries, so
// both agree on every column.
#include <cstdint>
#include <optional>
#include <vector>

namespace mf::world {

enum class LandmarkKind : uint8_t {
    TitanTablelands = 0,
    TheAbyss = 1,
    TheCataract = 2,
    NeedleForest = 3,
    GreatRift = 4,
    Caldera = 5,
    SkyArches = 6,
    CascadeTerraces = 7,
};

struct LandmarkCircle {
    float x = 0.0f, z = 0.0f;
    uint64_t seed = 0;
    float radius = 0.0f;
    float top = 0.0f;
};

struct LandmarkPillar {
    float x = 0.0f, z = 0.0f;
    uint64_t seed = 0;
    float radius = 0.0f;
    float top = 0.0f;
    float depth = 0.0f;
};

struct LandmarkSpan {
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    float level = 0.0f;      // the arch's underside at its middle
    float thickness = 0.0f;  // deck thickness
    float radius = 0.0f;
};

// A relief feature as the island columns read it.
struct Landmark {
    float centre_x = 0.0f, centre_z = 0.0f;
    float dir_x = 1.0f, dir_z = 0.0f;  // unit axis
    uint64_t seed = 0;
    float radius = 0.0f;
    LandmarkKind kind = LandmarkKind::TitanTablelands;
    std::vector<LandmarkCircle> circles;  // mesas (kind 0), arch pillars (kind 6)
    std::vector<LandmarkPillar> pillars;  // the abyss
    std::vector<LandmarkSpan> spans;      // sky arches
};

// The feature whose 256-block cell holds the point, if any.
std::optional<Landmark> landmark_at(uint64_t seed, float x, float z);

struct FeatureWater {
    bool inside = false;  // in the water course (the lava pool for the caldera)
    int32_t level = 0;    // water or lava surface; only when inside
    int32_t bed = 0;      // only when inside
    float height = 0.0f;  // the bed when inside, else the dry ground
};

struct RiftSample {
    bool on_bridge = false;
    int32_t deck = 0;  // only on a bridge
    float rim = 0.0f;
    float floor = 0.0f;
    float side = 0.0f;
    float half_width = 0.0f;
};

// The landmark height of a column at (x, z) whose height before the landmark is t.
float landmark_height(uint64_t seed, const Landmark& feature, float x, float z, float t);
FeatureWater caldera_lava_at(uint64_t seed, const Landmark& feature, float x, float z);
FeatureWater terrace_water_at(uint64_t seed, const Landmark& feature, float x, float z);
FeatureWater cataract_water_at(uint64_t seed, const Landmark& feature, float x, float z);
RiftSample rift_bridge_at(uint64_t seed, const Landmark& feature, float x, float z);

}  // namespace mf::world
