#pragma once
// The encounter shots: the attack phases of the Rirarod and the Thornhound and the four phases of
// the player's fall, on a small flat stage near the spawn, each with its measures.
#include <array>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// A stage: the feet of whoever stands on it and the camera point across it.
struct EncounterStage {
    glm::vec3 feet{0.0f};
    glm::vec3 camera{0.0f};
};

// A column of the stage search around the spawn: its offset, height and the cost of its ground.
struct StageCandidate {
    int32_t x = 0, h = 0, z = 0;
    int32_t score = 0;
};
// The ground cost of a stage column: Sand 0, Gravel 5000, Stone 10000, Grass 15000; none for any
// other block.
std::optional<int32_t> stage_ground_cost(world::Block ground);
// Candidates ordered by score (cost + dx² + dz²), then x, height and z.
void sort_stage_candidates(std::vector<StageCandidate>& candidates);

// The first candidate and turn at which five people fit across the stage on level ground, the
// camera sees their feet and heads, and the sky above the stage is open; the figure scenes' stage
// (focus 0.86, camera distance 3.7) when none does.
EncounterStage find_encounter_stage(const world::World& world);

// Whether an attack phase lies in the kind's strike window: Rirarod [0.51, 0.73), Thornhound
// [0.36, 0.59).
bool encounter_phase_active(uint8_t kind, float phase);

struct EncounterShot {
    std::string name;
    ProbeCamera camera;
    PlayerActors actors;
    base::json::Value measure;
};
// The twelve shots in order: the Rirarod's four attack phases, the Thornhound's, the fall's.
std::vector<EncounterShot> encounter_clips_probe(const world::World& world, PlayerActorsFn draw);

// Renders and saves every shot; fails with "Invisible encounter in <name>" when a frame draws no
// actor. The "encounters" value.
Result<base::json::Value> encounter_views(ProbeContext& ctx);

}  // namespace mf::probe
