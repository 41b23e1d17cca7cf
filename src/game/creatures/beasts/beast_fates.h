#pragma once
// What befalls the beasts and the wilds from outside their own tick: a wound from a thrown body or
// an arrow, the once-only claim of a defeat, a wild caught by hand, and the partner of a paired
// finish, which turns, falls and dies on the finish's script while the other beasts go on.
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct HostileCreature;

// Takes `damage` from the beast at `index` of the hostile list (an index outside it is a broken
// invariant): the flesh sound, then its hurt cues, or its death fall and death cues. True when it
// died of it.
bool wound_beast(CreaturesState& creatures, Events& events, size_t index, uint16_t damage);

// The first claim of a beast's defeat: it joins the defeated and the ready pose holds 2.55 s;
// `at` is where the beast stands when it is still in the list. `first` is false when the defeat
// was claimed before (nothing changes then).
struct DefeatClaim {
    bool first = false;
    std::optional<glm::vec3> at;
};
DefeatClaim claim_defeat(CreaturesState& creatures, uint64_t beast_id);

// Takes the shown wild creature with this id out of the wildlife (the last one moves into its place) and
// marks it gathered; its position interpolated over the 0.16 s wild step from `clock`. None when
// no such wild is present, or when it was gathered before.
std::optional<glm::vec3> take_wild(CreaturesState& creatures, uint64_t id, float clock);

// Every living beast but the finish's partner takes its idle step beside the player at (x, z).
void step_beasts_beside(CreaturesState& creatures, const HostileCreature* partner, const world::World& world,
                        float player_x, float player_z, float player_height);
// The partner has taken the finish's killing blow: marked, and its fall clip starts on `side`.
void mark_finish_kill(HostileCreature& partner, float side);
// A finish ended at once: the partner dies, its fall restarting unless it was under way, on `side`.
void end_finish_partner(HostileCreature& partner, float side);
// Clears every finish mark but the held ones (2).
void clear_finish_marks(CreaturesState& creatures);

}  // namespace mf::game
