#pragma once
// Motes around the viewer dressed by the biome, the hour and the weather: glows on the ground at
// night, fireflies, dust, falling flakes, sparkles, spores and embers. They keep no state: each
// frame recomputes them from seeded cell hashes, the world's ground and the animation time, so a
// place at a time always shows the same motes. The catalogue regions also lend the frame their
// ambience and raise two sky factors.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/posed_part.h"
#include "world/biomes/biome_motes.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

enum class MoteKind : uint32_t { None, Fireflies, Sparkles, Spores, Flakes, Embers, Dust };

// The mote parts' surface: light of its own, like Hell's embers.
inline constexpr uint32_t kMoteSurface = world::kLightTile;

// What the weather reads as for the motes: rain, snow, storm and cold.
using MoteWeather = std::array<float, 4>;

// Daylight of a minute of the day (0..1439, 360 is 06:00), 0 at night to 1 by day, and the night
// share the ground glows take from it.
float mote_daylight(uint16_t minute);
float mote_night(float daylight);

// Where the airborne motes come from this frame: a catalogue region's motes, else the biome's by
// the hour and the weather; kind None when there are none.
struct MoteSource {
    MoteKind kind = MoteKind::None;
    glm::vec3 colour{0.0f};
    float density = 0.0f;
};
MoteSource choose_mote_source(const std::optional<world::RegionLook>& region,
                              const std::optional<world::BiomeNear>& biome, float daylight,
                              const MoteWeather& weather);

// The airborne motes of a source in the 3 m cells around the eye, between 0.6 and 15 m from it.
void push_airborne_motes(const glm::vec3& eye, float t, float daylight, const MoteSource& source,
                         std::vector<models::PosedPart>& out);

// The ground a glow stands on: the height of a column and the block of a cell.
struct MoteGround {
    std::function<int32_t(int32_t x, int32_t z)> height_at;
    std::function<world::Block(int32_t x, int32_t y, int32_t z)> block_at;
};

// Night glows on open soil in the 6 m cells within 30 m of the eye, for biomes that have them.
void push_ground_glows(const MoteGround& ground, uint64_t seed, const glm::vec3& eye, float t, float night,
                       world::BiomeKind biome, std::vector<models::PosedPart>& out);

// Appends this frame's motes around `eye` to `out`, the ground glows first.
void update_biome_motes(const world::World& world, const glm::vec3& eye, float t, uint16_t minute,
                        const MoteWeather& weather, std::vector<models::PosedPart>& out);

// The frame's ambience mix: 13 slots of a loop name and its volume.
using AmbienceMix = std::array<std::pair<std::string, float>, 13>;

// A catalogue region quiets the meadow and day-forest loops and brings its own loop, taking over
// a nearly silent slot, at `level` times its strength and gain.
void apply_region_ambience(const world::World& world, const glm::vec3& eye, float level, AmbienceMix& mix);

// The same, for a region already sampled.
void region_ambience(const world::RegionLook& region, float level, AmbienceMix& mix);

// The four sky factors raised by the region around the viewer (the first and the third).
std::array<float, 4> apply_region_atmosphere(const world::World& world, const glm::vec3& eye,
                                             std::array<float, 4> factors);

}  // namespace mf::game
