#pragma once
// The figure views of the default run: the player's figure and its rig, the gliding pose, the
// face and its profile, the tools in hand, the sword poses and the library lineup. Each view
// saves its shots and ends the run with a fixed message when its check fails.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The rig report of a figure's parts: the avatar's report of the parts drawn with the player
// model's material, with "segments", the shaped bones of "ranger".
base::json::Value avatar_rig_report(std::span<const models::PosedPart> parts);
// At least 11 visible segments, else "Missing ranger segments".
Result<void> check_rig_segments(const base::json::Value& rig);

// The gliding pose from the positions of four bones: the spine (head − body) must lie within 34°
// of the horizontal and the arm (forearm − upper arm) run along it (unit dot above 0.7).
struct FlightPose {
    double elevation_degrees = 0.0;
    double reach = 0.0;
    bool passes = false;
};
FlightPose flight_pose(std::array<float, 3> head, std::array<float, 3> body, std::array<float, 3> forearm,
                       std::array<float, 3> arm);

// The translation of the first part drawing `shape`, if any.
std::optional<std::array<float, 3>> part_position(std::span<const models::PosedPart> parts, uint16_t shape);

// The face close-up from the figure's camera: the face point 0.49 above its target, seen from
// 1.55 m along the way to its eye and 0.04 higher, 37°.
ProbeCamera face_camera(const ProbeCamera& figure);
// The direction from which the profile camera looks at the face: the face camera's horizontal
// direction turned by `turn` radians about the vertical.
std::array<float, 2> face_profile_camera(std::array<float, 2> direction, float turn);
// An expression's face must differ from the neutral face in more than a 1600th of the colour
// bytes' count of pixels, else "Face pose is frozen: " + name.
Result<void> check_expression(std::string_view name, uint64_t changed, uint64_t colour_bytes);

// A gear view must change more than bytes / 25000 pixels; a sword pose at least one.
bool gear_visible(uint64_t changed, uint64_t bytes);
// The camera key of a sword pose: the name after its last "-", else "Sword camera name".
Result<std::string> sword_camera_key(std::string_view name);
// A lineup of at least 8 actors, all of figure id `id`, else "Missing library character rig for
// <name>".
Result<void> check_lineup(std::span<const models::PosedPart> parts, uint32_t id, std::string_view name);

// Report members "player_rig", "expressions", "equipped_gear", "sword_poses" and "bestiary", and
// "tripo" members for the lineup; saves "ranger", "dreamer-flight", "ranger-face",
// "ranger-profile", "equipped-<tool>", the sword poses and the lineup shots.
Result<base::json::Value::Object> figure_views(ProbeContext& ctx, base::json::Value::Object& tripo);

}  // namespace mf::probe
