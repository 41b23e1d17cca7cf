#pragma once
// The figures the character views look at, each staged on the probe world: the player's figure
// "ranger" seen from the front, the same figure gliding, the tools it holds, its sword poses, and
// a lineup of library models posed at rest. Building them never fails.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <vector>

#include "game/creatures/creatures_view.h"
#include "game/records/items/slot.h"
#include "models/posed_part.h"
#include "probe/shared/context.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

struct Figure {
    std::string name;
    ProbeCamera camera;
    PlayerActors actors;
    uint32_t surface = 0;  // the gear's figure id; 0 for the other figures
};

// Where a figure scene takes place: the figure's feet, the camera point, and the stage yaw (the
// direction from the figure to the camera is (sin yaw, 0, −cos yaw)).
struct FigureStage {
    glm::vec3 feet{0.0f};
    glm::vec3 camera{0.0f};
    float yaw = 0.0f;
};

// The best stage within 31 blocks of the free spot by the spawn: firm dry ground the body fits
// on, a camera `distance` from the focus `lift` above the feet that sees the feet and open sky
// past the figure, sunlight on the focus and bare ground scoring; the first stage that has all of
// them wins at once. With no candidate, the free spot seen from `distance` toward −z.
FigureStage find_figure_stage(const world::World& world, float lift, float distance);

// A camera 2.8 m in front of feet standing at `feet` and facing along the horizontal `facing`,
// looking at a point 1.1 m above the feet.
ProbeCamera figure_camera(std::array<float, 3> feet, std::array<float, 2> facing);

// The player's figure on a fresh game, drawn as the game draws it, seen from the stage's camera
// aimed 0.91 above its feet (36°).
Figure ranger_figure(world::World& world, PlayerActorsFn draw);
// A face expression: its name and its four weights (delight, focus, surprise, worry).
struct ExpressionRow {
    const char* name;
    std::array<float, 4> weights;
};
inline constexpr ExpressionRow kFigureExpressions[] = {{"delight", {1.0f, 0.0f, 0.0f, 0.0f}},
                                                       {"focus", {0.0f, 1.0f, 0.0f, 0.0f}},
                                                       {"surprise", {0.0f, 0.0f, 1.0f, 0.0f}},
                                                       {"worry", {0.0f, 0.0f, 0.0f, 1.0f}}};
// The ranger figure wearing each expression in turn, in the rows' order: its weights set and the
// expression state after them cleared; each figure keeps the ranger's camera.
std::vector<Figure> expression_figures(world::World& world, PlayerActorsFn draw,
                                       std::span<const ExpressionRow> rows = kFigureExpressions);
// The figure gliding at full flight weight and 8.1 m/s, 10 above the highest ground within 4
// columns (8 above its stage at least), seen from its side and a little ahead.
Figure flight_figure(world::World& world, PlayerActorsFn draw);
// The tools the figure holds, each with the camera of its view and the figure id of the held
// model: "hatchet", "hammer" (the warhammer), "spear" and "fish" in the first-person view, then
// "hammer-front" from the front. No creature is near the figure.
std::vector<Figure> held_tool_figures(world::World& world, PlayerActorsFn draw);
// The figure id of the model a held item draws: its tool model, or for an item without one the
// sea creature of `kind` (0..7); a larger kind stops with "a held sea creature".
uint32_t held_model_material(game::Slot item, uint16_t kind);
// A sword stance: its name, the guard's weight, and whether the figure is cutting (a crosscut
// along its look at contact) rather than standing with no swing in hand.
struct SwordStance {
    const char* name;
    float guard;
    bool cuts;
};
inline constexpr SwordStance kSwordStances[] = {
    {"ready", 0.0f, false}, {"guard", 1.0f, false}, {"crosscut", 0.0f, true}};
// The sword in each stance from the first-person, rear and front views, each with the camera of
// its view: "sword-ready-first", "sword-ready-rear", "sword-ready-front", "sword-guard-first", …
// "sword-crosscut-front". The look is turned to the body.
std::vector<Figure> sword_stance_figures(world::World& world, PlayerActorsFn draw,
                                         std::span<const SwordStance> stances = kSwordStances);
// The items of the bar held in the fist, each seen close ("grip-sword-fingers", "grip-sword",
// "grip-lantern-fingers", "grip-lantern", "grip-block", "grip-berries", "grip-fish"), then the
// sword's swing at four phases from the first-person and the front views ("cut-wind-first",
// "cut-wind-front", … "cut-recover-front"). No creature is near the figure.
std::vector<Figure> grip_figures(world::World& world, PlayerActorsFn draw);
// One photograph of a hunting beast: its name, the camera (eye, the point looked at, vertical
// field of view in radians) and the beast's posed parts with the index where the pose's second
// pass begins.
struct FigureShot {
    std::string name;
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float fov = 0.0f;
    uint32_t pose_value = 0;
    std::vector<models::PosedPart> pose;
};

// The beast the lineup poses: a fresh beast of `kind` (0 Rirarod, 1 Thornhound) with id 61 and
// home cell (0, 0) standing at `spot`, facing `yaw`, its id-seeded variations fixed.
game::HostileCreature figure_beast(uint8_t kind, glm::vec3 spot, float yaw);
// The beast of `kind` on the stage the figure search finds for its aim height and camera
// distance, turned from the stage's facing by the kind's angle and posed at 1.2 s.
FigureShot beast_figure_shot(const world::World& world, uint8_t kind);
// The Rirarod's shot, then the Thornhound's.
std::array<FigureShot, 2> figure_shot_pair(const world::World& world);
// The two shots as figures of the lineup scene: "rirarod" and "thornhound".
std::vector<Figure> library_lineup(const world::World& world);

}  // namespace mf::probe
