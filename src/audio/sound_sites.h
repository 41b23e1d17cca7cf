#pragma once
// How loud the waterfalls around a listener are: the small, giant and crevasse fall loops and the
// duck factor of the generic waterfall loop, from the world's fall records.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/relief/waterfall.h"

namespace mf::audio {

// A fall as sound code reads it: its brink (top_x, top_z), its width (half_width, the flow) and
// its drop (top_level, bottom_level).
using SoundSite = world::Waterfall;

struct SiteLevels {
    float small = 0.0f;
    float duck = 1.0f;
    float giant = 0.0f;
    float crevasse = 0.0f;
};

// Rest levels (0, 1, 0, 0) unless the world is of kind Biomes. Callable from any thread.
SiteLevels sound_site_levels(uint64_t seed, bool biomes_world, float x, float y, float z);

// The crevasse falls of the 3 × 3 chunks around chunk (cx, cz), cached per thread for the last
// world and chunk asked.
std::vector<SoundSite> crevasse_sound_sites(uint64_t seed, int32_t cx, int32_t cz);

// The parts of the levels, for tests: a site's magnitude and its distance from a listener.
float site_magnitude(const SoundSite& span);
float site_distance(const SoundSite& nearest, float x, float y, float z);
// The levels of one entry (span, nearest) heard at (x, y, z), folded into `levels`.
void add_site_entry(SiteLevels& levels, const SoundSite& span, const SoundSite& nearest, float x, float y,
                    float z);
// The nearest of the falls near a listener and the span it sounds with: the falls of `all` whose
// brinks lie within 3 levels and under 150 blocks of it, their flows summed, down to the lowest foot.
std::optional<std::pair<SoundSite, SoundSite>> relief_fall_group(std::span<const SoundSite> near,
                                                                 std::span<const SoundSite> all, float x,
                                                                 float z);
// The crevasse level of one site.
float crevasse_level(const SoundSite& site, float x, float y, float z);

}  // namespace mf::audio
