#pragma once
// A spacecraft in the world: its live record, its fixed 1/60 s flight step and the collision
// questions the step and the people inside ask of its layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::world {
struct BlockPos;
}  // namespace mf::world

namespace mf::game {

struct CraftEntry;
struct CraftLayout;
struct LayoutPart;
namespace saved {
struct Craft;
}

enum class CraftFlight : uint32_t { Flying = 0, Landed = 1, Burning = 2, Wreck = 3 };

struct Craft {
    std::optional<uint64_t> rest;  // the neighbourhood fingerprint while the craft sits unmoved
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::string id;
    std::vector<float> door_open;  // one openness per layout door
    CraftFlight state = CraftFlight::Flying;
    float burn_time = 0.0f;
    uint64_t kind = 0;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};                             // own frame: x pitch, y yaw, z roll
    std::array<float, 3> sections{1.0f, 1.0f, 1.0f};  // nose first
    float throttle = 0.0f;
    float heat = 0.0f;
    float tank = 1.0f;
    float built = 0.0f;
    float gear_deploy = 0.0f;
    float ramp_deploy = 0.0f;
    float engine_level = 0.0f;
    float strain_level = 0.0f;
    float hit_flash = 0.0f;
    float hit_cooldown = 0.0f;
    bool gear = false;
    bool ramp = false;
    bool derelict = false;
    bool looted = false;
    bool boosting = false;

    Craft() = default;
    // The live record of a saved one, as saved (no check).
    Craft(const saved::Craft& record);  // NOLINT: saves and tests hand records over as they are
    saved::Craft record() const;
    friend bool operator==(const Craft&, const Craft&) = default;
};

// The pilot's wishes for one step; `command` 1 toggles the gear, 2 means nobody is at the controls.
struct CraftControls {
    float throttle_axis = 0.0f;
    float strafe_axis = 0.0f;
    float lift_axis = 0.0f;
    float pitch_axis = 0.0f;
    float yaw_axis = 0.0f;
    float roll_axis = 0.0f;
    bool boost = false;
    uint8_t command = 2;
};

struct CraftOccupant {
    bool aboard = false;
    glm::vec3 local_feet{0.0f};  // layout space
};

struct CraftImpact {
    float speed = 0.0f;
    glm::vec3 point{0.0f};  // layout space
};

struct CraftStepEvents {
    std::optional<CraftImpact> impact;
    glm::vec3 door_point{0.0f};
    bool destroyed = false;
    bool wrecked = false;
    bool touched_down = false;
    bool took_off = false;
    bool door_opened = false;
    bool overheated = false;
    bool pull_up = false;
    uint8_t gear_toggled = 2;
};

// Where a craft flies: the world's airless flag and whether it is the Moon.
struct CraftSky {
    bool airless = false;
    bool moon = false;
};

// Gravity and air density at a world point.
struct CraftAir {
    float gravity = 0.0f;
    float density = 0.0f;
};
CraftAir craft_air(glm::vec3 p, CraftSky sky);
// 1 in the low air, easing to 0 from 700 to 1000 up.
float craft_air_factor(float y);

// The catalogue entry of the craft's type (a kind past the catalogue is a broken invariant), and its
// shared layout.
const CraftEntry& craft_entry(const Craft& craft);
const CraftLayout& craft_layout(const Craft& craft);

// A fresh craft of type `kind`, flying, whole, with a full tank.
Craft new_craft(uint64_t kind, glm::vec3 position, glm::quat rotation);
// A saved craft made fit for play, or none when its type is unknown or its place, turn or
// sections are not numbers.
std::optional<Craft> check_loaded_craft(const saved::Craft& record);
// The display name and place of every craft, in list order.
std::vector<std::pair<std::string, glm::vec3>> craft_roster(std::span<const Craft> crafts);
// A hit at a layout point: its section loses amount / strength. Whether that section is now gone.
bool damage_section(Craft& craft, glm::vec3 point, float amount);

struct CraftSolidCells;
// One step of craft `index` (the others are read for collisions); `cells` keeps the blocks read.
CraftStepEvents tick_spacecraft(std::span<Craft> crafts, uint64_t index, const world::World& world,
                                CraftSolidCells& cells, CraftSky sky, const CraftControls& controls,
                                const CraftOccupant& occupant);

// ---- layout queries

// The live values a layout query reads.
struct PartState {
    std::span<const float> door_open;
    float ramp_deploy = 0.0f;
};
// Whether a layout part is in the way (of feet, of a look): solid, and for doors, ramp steps
// and the ramp hatch only in their closed or lowered states; gear never.
bool part_in_the_way(const LayoutPart& part, PartState parts);
bool layout_box_blocked(const CraftLayout& layout, glm::vec3 min, glm::vec3 max, PartState parts);
// Moves a person's feet (layout space) by `delta` along `axis` inside the craft, stopping short of
// what blocks; whether something did.
bool move_in_craft(const Craft& craft, float height, glm::vec3& feet, int axis, float delta);
// Whether the block at `cell` is solid, as `cells` last stored it at the cell's chunk edit
// `revision`; read afresh (and counted as "n_craft_solid_miss") when the revision is another. The
// store is emptied when it holds more than `kCraftSolidCacheCells` cells.
inline constexpr size_t kCraftSolidCacheCells = 65536;
bool craft_cell_solid(const world::BlockPos& cell, uint64_t revision, const world::World& world,
                      CraftSolidCells& cells);
// Whether a world point is blocked for craft `self`: a solid block, or another craft's part.
bool craft_blocked_at(const world::World& world, CraftSolidCells& cells, std::span<const Craft> crafts,
                      uint64_t self, glm::vec3 point);
// The smallest rise (up to `limit`) that frees a world point.
std::optional<float> craft_push_out(const world::World& world, CraftSolidCells& cells,
                                    std::span<const Craft> crafts, uint64_t self, glm::vec3 point,
                                    float limit);
// Whether the craft's hull comes within 1200 m of a point.
bool craft_within_reach(glm::vec3 point, const Craft& craft);

}  // namespace mf::game
