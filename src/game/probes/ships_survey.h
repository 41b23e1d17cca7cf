#pragma once
// The ships survey: a fixed series of short scenes played in private games on a world streamed
// around a point of open sea (three ships launched and settled, the galleon sailed from its helm,
// the sloop burnt down, a reef rammed and a beach run onto, the fleet surveyed), each measured and
// checked; and the dry dock, one close-up view per ship kind looking down into its open hull.
#include <array>
#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "models/posed_part.h"
#include "models/shared/hull_water_masks.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct SurveyCamera {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    float fov = 1.0471976f;
};

struct SurveyResult {
    std::vector<models::PosedPart> poses;  // the galleon scene's objects from its chase camera
    base::json::Value report;
    SurveyCamera camera;
};

// The whole survey at `spot` (a point on the sea); the first scene that fails ends it.
Result<SurveyResult> ships_survey_probe(world::World& world, glm::vec3 spot);

// The sail polar share of a ship heading along `yaw` in the survey's wind.
float heading_share(float yaw, float upwind);

// One dry-dock view: its objects, its name, the hull test of its ship as it was, the hull masks
// published for its eye, and its camera.
struct DryDockShot {
    std::vector<models::PosedPart> poses;
    std::string name;
    std::function<bool(glm::vec3)> inside_hull;
    models::HullMaskBlock masks{};
    SurveyCamera camera;
};
// A sloop, a cog and a galleon launched at `spot` and settled for 5 s, one view each.
Result<std::vector<DryDockShot>> dry_dock_ships(world::World& world, glm::vec3 spot);

}  // namespace mf::game
