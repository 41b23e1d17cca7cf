#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown.h"
#include "game/core/arms_reading.h"
#include "game/core/carried.h"
#include "game/core/core_fwd.h"
#include "game/core/grapple_line.h"
#include "game/core/gun_carry.h"
#include "game/core/input.h"
#include "game/core/reach/strike_services.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/held_kinds.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "game/records/saved/world_objects.h"
#include "game/records/sound_cues.h"
#include "game/spacecraft/play/rocket_cabin.h"
#include "game/tick_rows.h"
#include "game/vehicles/vehicle_frame.h"
#include "game/weapons/weapons_camera.h"
#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class Block : uint8_t;
enum class WorldKind : uint8_t;
struct ShapeInstance;
}  // namespace mf::world

namespace mf::game {

struct ArmsPoseInput;
struct EnergyVfxView;
struct GunSpec;
struct BodyAim;
struct Game;
struct Workbench;

// --- creatures

struct CreaturesState;
struct HandsState;
struct ItemsState;

// --- weapons

// The camera of the frame: the avatar's view with the zoom of the weapon in hand; during a paired
// finish it steps out beside the pair when there is room for it.
Camera frame_camera(const Game& game, const world::World& world, float base_fov);
// The player's eye: the feet plus the eye height and the walk bob (damped by an aimed gun or
// energy weapon), less the dip of a climb.
glm::vec3 eye_position(const Game& game);
// What the energy effects builder reads of the game besides the weapons' state (the weapons draw
// their pieces with it, `energy_parts`).
EnergyVfxView energy_vfx_view(const Game& game);

// What the figure's arms read of the hands, the items and the weapons as they stand now (the
// avatar's `arms_pose_input` and `avatar_item_frame` pose them): the firearm's grip follows the
// avatar's body frame and carry, so the four systems meet here.
ArmsReading arms_reading(const Game& game);

}  // namespace mf::game
