#pragma once
// Small routines over the game's records and their saved form: the filters restored lists go
// through, the item tallies carried to the next world, and the levels of landmark sound sites.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records/saved/player_values.h"
#include "game/records/saved/remains.h"

namespace mf::game {

// The saved joints that restore: finite transforms only, at most 128.
std::vector<FallJoint> restore_fall_pose(std::span<const FallJoint> saved);

// The bone count of a body's rig, or none for an unknown rig.
using RigBones = std::optional<size_t> (*)(std::string_view model);
// Keeps the saved bodies that restore soundly, in order: a known rig with one pose per bone,
// finite placement, orientation and poses, and an age below 2880 s.
std::vector<Body> restore_bodies(std::vector<Body> bodies, RigBones rig_bones);

// (item, count) for items 6..499 with a count, leaving out item 8.
std::vector<std::pair<uint16_t, uint16_t>> carried_item_tallies(std::span<const uint16_t> counts);

struct SoundSite {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    uint8_t kind = 0;
};
struct SiteLevel {
    float level = 0.0f;
    uint8_t kind = 0;
    float nearness = 0.0f;
};
// The level of every site the listener hears (above 0.005), in site order.
std::vector<SiteLevel> landmark_sound_levels(float listener_x, float listener_z,
                                             std::span<const SoundSite> sites);

// The standby world's residency, as a probe report prints it.
struct Residency {
    enum class Kind : uint8_t { Ground, Returning, Parked } kind = Kind::Ground;
    bool far = false;
    bool collecting = false;
};
std::string residency_text(const Residency& residency);

}  // namespace mf::game
