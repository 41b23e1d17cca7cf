#pragma once
// The player and the crafts: picking the part looked at, going aboard, taking and leaving the
// controls, the craft camera, putting a new craft ahead, salvaging a wreck, the boarding ramp, a
// craft breaking up into a burning hulk, and the debris it throws.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/hand_use.h"
#include "game/core/sight/view_ray.h"
#include "game/records/items/slot.h"
#include "game/spacecraft/flight/craft.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CraftLayout;
struct LayoutPart;
struct CraftWreckage;
struct SmokePuffs;
struct SpacecraftState;

struct CraftPick {
    bool found = false;
    uint64_t index = 0;
    float distance = 0.0f;
    glm::vec3 point{0.0f};  // world
};

// The nearest craft part in the way of the aim within 5.9 m of the eye; nothing when the block
// looked at (its distance along the ray) is nearer by more than 0.05.
CraftPick pick_craft_part(std::span<const Craft> crafts, const ViewRay& ray, std::optional<float> block);

// The craft whose walk boxes hold a point (bounds count), when the player walks (not piloting,
// not flying).
struct CraftInside {
    bool inside = false;
    uint64_t index = 0;  // the number of crafts when outside
};
CraftInside craft_interior_at(std::span<const Craft> crafts, bool piloting_or_flying, glm::vec3 point);

// Throws a share of the craft's hull boxes off as tumbling debris (6 to 60 pieces; the list keeps
// the newest 400).
void spawn_craft_debris(CraftWreckage& wreckage, const Craft& craft, float fraction);

// ---- aboard and at the controls

// Whether the player may board or use a craft: alive, `on_foot` for the world around and at no
// craft's controls.
bool may_board_craft(const SpacecraftState& s, const Player& player, bool on_foot);
// Takes the controls of the craft whose console or raised seat the aim passes by, else of a
// cockpit craft whose part is looked at; true when it did. The caller checks the player may.
bool board_craft_by_aim(SpacecraftState& s, Player& player, Events& events, const ViewRay& ray,
                        std::optional<float> block);
// What going aboard did: the player walks in at the craft's exit (no longer flying), finds its
// cockpit wrecked, or takes a cockpit's controls.
enum class CraftBoarding : uint8_t { Walked, Wrecked, Controls };
CraftBoarding enter_craft(SpacecraftState& s, Player& player, Events& events, uint64_t index);
// The player takes the controls (reviving a derelict's reactor) and holds nothing else: a rocket's
// helm or cabin is left, and the player neither flies nor crouches. False for a burning craft or a
// wreck.
bool take_craft_controls(SpacecraftState& s, Player& player, Events& events, uint64_t index);
// Leaves the controls: stays aboard a walk-in craft, steps out of a landed one, else ejects.
void leave_craft_controls(SpacecraftState& s, const world::World& world, Player& player, Events& events,
                          bool forced);
// The pilot's share of the player stage: the player sits in the seat, moving with the craft, and
// the use key leaves the controls (a burning craft or a wreck throws the pilot out). True when the
// rest of the player stage waits; a pilot no longer living lets go.
bool pilot_craft(SpacecraftState& s, Player& player, Events& events, const world::World& world,
                 FrameInput& input);

// The piloted craft's camera: the cockpit eye, or the chase view behind it.
struct CraftLook {
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool chase = false;
    float zoom = 1.0f;
    std::optional<glm::vec3> free_offset;
};
struct CraftView {
    bool active = false;
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    float fov = 0.0f;
};
CraftView craft_camera(const SpacecraftState& s, const world::World& world, const CraftLook& look);
// The piloted craft's view as the player looks at it: chasing it from outside unless the camera
// is the first-person one, at the crafts' zoom.
CraftView craft_view(const SpacecraftState& s, const Player& player, const world::World& world);

// ---- whole crafts

// The highest ground under a craft's middle and eight points around it, raised to 4 at least.
float footprint_ground_height(const world::World& world, glm::vec3 centre, const CraftLayout& layout);
// A new craft of type `index` ahead of the player, on its gear when it can land, else hovering
// farther off (in space it just flies); said in the chat.
void spawn_craft(SpacecraftState& s, Events& events, const world::World& world, glm::vec3 feet, float yaw,
                 uint64_t index);

struct CraftDrop {
    Slot item = 0;
    uint16_t amount = 0;
};
struct CraftSalvage {
    glm::vec3 at{0.0f};
    std::vector<CraftDrop> drops;  // each given whole or dropped whole
};
// The loot of a wreck, by its loaded length; a gun and its rounds from `guns` (gun, ammunition) by
// the wreck's place. `local` is the picked point in the craft's frame.
CraftSalvage salvage_craft(SpacecraftState& s, Events& events, uint64_t index, glm::vec3 local,
                           std::span<const std::pair<Slot, Slot>> guns);
void toggle_craft_ramp(SpacecraftState& s, Events& events, uint64_t index);
// The use of the hand on the crafts (`on_foot` for the world around): standing, a wreck looked at
// is salvaged (its goods into the pack whole, dropped in the Dreamer mode or when they do not fit)
// and another craft looked at is gone aboard; crouching, the ramp of the craft looked at, or of
// the craft aboard, is raised or lowered. Unhandled lets the use try its next handler.
HandUse use_on_craft(SpacecraftState& s, Player& player, Events& events, const ViewRay& ray,
                     std::optional<float> block, bool on_foot);

// A flying or landed craft becomes a burning hulk, throwing debris; the pilot is thrown clear.
struct CraftBreakUp {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;  // of the explosion puffs
};
std::optional<CraftBreakUp> break_up_craft(SpacecraftState& s, const world::World& world, Player& player,
                                           Events& events, uint64_t index);
// The smoke puffs of a craft's break-up.
inline constexpr uint32_t kBreakUpPuffs = 3;

// The "/spaceship" answers that only read: the catalogue by class, and the six nearest crafts.
void say_craft_list(Events& events);
void say_craft_fleet(std::span<const Craft> crafts, glm::vec3 me, Events& events);
// The nearest craft to a point (the earlier on a tie), among the flying and landed ones only when
// `sound`.
std::optional<uint64_t> nearest_craft(std::span<const Craft> crafts, glm::vec3 me, bool sound);
// "/spaceship" with its word (any case, spaces round it ignored): "list" (or nothing), "random" (a
// type by the clock's milliseconds), "board" the nearest craft, "burn" the nearest sound one
// (breaking it up), "fleet", or a type's word put ahead of the player; anything else is unknown.
// The smoke of a break-up is the vehicles' to keep.
SmokePuffs spacecraft_chat_command(SpacecraftState& s, Player& player, Events& events,
                                   const world::World& world, std::string_view word, float clock);

}  // namespace mf::game
