#include "game/creatures/beast_answers.h"

#include "game/creatures/beasts/beast_fates.h"
#include "game/creatures/creature_queries.h"
#include "game/creatures/creatures_state.h"

namespace mf::game {

std::optional<glm::vec3> BeastAnswers::take_wild(uint64_t id, float clock) {
    return mf::game::take_wild(creatures, id, clock);
}

std::vector<StandingBeast> BeastAnswers::standing_beasts() {
    std::vector<StandingBeast> beasts;
    for (const HostileCreature& b : creatures.hostiles)
        if (b.health != 0) beasts.push_back({b.position, b.kind});
    return beasts;
}

std::optional<float> BeastAnswers::partner_yaw(uint64_t id) {
    if (const HostileCreature* b = beast_with_id(creatures, id)) return b->yaw;
    return std::nullopt;
}

void BeastAnswers::turn_partner(uint64_t id, float by) {
    if (HostileCreature* b = beast_with_id(creatures, id)) b->yaw += by;
}

void BeastAnswers::partner_struck(uint64_t id, float side) {
    if (HostileCreature* b = beast_with_id(creatures, id)) mark_finish_kill(*b, side);
}

void BeastAnswers::partner_dies(uint64_t id) {
    if (HostileCreature* b = beast_with_id(creatures, id)) b->health = 0;
}

void BeastAnswers::partner_ends(uint64_t id, float side) {
    if (HostileCreature* b = beast_with_id(creatures, id)) end_finish_partner(*b, side);
}

void BeastAnswers::step_beside(std::optional<uint64_t> partner, const world::World& world, float x, float z,
                               float height) {
    step_beasts_beside(creatures, partner ? beast_with_id(creatures, *partner) : nullptr, world, x, z,
                       height);
}

void BeastAnswers::clear_finish_marks() {
    mf::game::clear_finish_marks(creatures);
}

}  // namespace mf::game
