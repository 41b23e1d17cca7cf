#include "probe/figures/tovalin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "game/core/input.h"
#include "game/core/player.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/records/saved/player_values.h"
#include "game/shell.h"
#include "game/tick.h"
#include "models/creatures/legion_tiles.h"
#include "probe/shared/view.h"
#include "world/climate/biome.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr uint16_t kPetKind = 76;
constexpr uint8_t kFleeing = 4;
constexpr uint8_t kBirdFamily = 5, kFishFamily = 6;
constexpr uint8_t kHostileTemper = 0;
constexpr std::array<std::string_view, 5> kPetZones{"forest", "plains", "meadow", "cherry-grove", "taiga"};

// What the three behaviour runs gather.
struct PetRuns {
    uint64_t id = 0;
    std::set<std::string> clips_played;
    double metres_walked = 0.0;
    bool finite = true;
    bool lost = false;  // the pet left the creature list (drowned, say): the runs stop
};

const game::Creature* find_pet(const game::Game& game, uint64_t id) {
    const auto at = game::find_creature(creatures_of(game).creatures, id);
    return at ? &creatures_of(game).creatures[*at] : nullptr;
}

// Horizontal distance between the pet and the player; NaN (written null) once the pet is gone.
double pet_gap(const game::Game& game, uint64_t id) {
    const game::Creature* c = find_pet(game, id);
    if (!c) return std::numeric_limits<double>::quiet_NaN();
    const glm::vec3 d = c->position - player_of(game).position;
    return std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
}

void hold_lure(game::Game& game, bool berries) {
    game::pack_in_use(items_of(game), player_of(game).mode).bar[items_of(game).selected] = {
        berries ? game::Slot(game::item::Berries) : game::kEmptyHand, 4};
}

// One run: `seconds` of ticks holding Berries or nothing.
void run_tovalin(PetRuns& runs, game::Game& game, world::World& world, uint32_t seconds, bool berries) {
    const game::CreatureRig& rig = game::rig_of_kind(kPetKind);
    for (uint32_t tick = 0; tick < seconds * 60 && !runs.lost; ++tick) {
        hold_lure(game, berries);
        const game::Creature* before = find_pet(game, runs.id);
        if (!before) {
            runs.lost = true;
            break;
        }
        const glm::vec3 from = before->position;
        game::FrameInput input{};
        game::game_tick(game, world, input);
        const game::Creature* c = find_pet(game, runs.id);
        if (!c) {
            runs.lost = true;
            break;
        }
        if (rig.model && c->clip < rig.model->clips.size())
            runs.clips_played.insert(rig.model->clips[c->clip].name);
        const glm::vec3 d = c->position - from;
        runs.metres_walked += std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        runs.finite = runs.finite && std::isfinite(c->position.x) && std::isfinite(c->position.y) &&
                      std::isfinite(c->position.z) && std::isfinite(c->yaw);
    }
}

// Every creature tile counts as in: the count is of what the builder makes, not of what the GPU
// holds this frame.
models::TileAnswer every_tile_in(uint32_t tile) {
    return {true, models::legion_tile_first_code + tile % models::legion_tile_slots};
}

Value natural_spawning(world::World& world) {
    const game::GameHandle handle = game::make_game(world, true);
    game::Game& g = *handle;
    game_clock_minutes(g) = 660;
    creatures_of(g).bestiary = 1;
    game::set_game_mode(g, game::GameMode::Dreamer);
    for (int tick = 0; tick < 3600; ++tick) {
        game::FrameInput input{};
        game::game_tick(g, world, input);
    }
    const glm::vec3 p = player_of(g).position;
    const world::Column column =
        world::sample_column_cached(world.seed(), int32_t(std::floor(p.x)), int32_t(std::floor(p.z)));
    uint64_t animals = 0, pets = 0;
    for (const game::Creature& c : creatures_of(g).creatures) {
        const game::SpeciesRecord& s = game::species_of(c.kind);
        if (s.family != kBirdFamily && s.family != kFishFamily && s.temper != kHostileTemper) ++animals;
        if (c.kind == kPetKind) ++pets;
    }
    Value::Object o;
    o.emplace("zone", Value(std::string(world::biome_slug(column.biome))));
    o.emplace("animals", Value(animals));
    o.emplace("tovalin", Value(pets));
    return Value(std::move(o));
}

}  // namespace

std::string pet_spawn_weight(const game::SpawnList* list) {
    if (!list) return {};
    uint64_t total = 0;
    std::optional<uint32_t> weight;
    for (const game::SpawnEntry& e : *list) {
        total += e.weight;
        if (e.kind == kPetKind && !weight) weight = e.weight;
    }
    return std::to_string(weight.value_or(0)) + "/" + std::to_string(total);
}

Value biome_creature_probe(world::World& world) {
    const game::GameHandle handle = game::make_game(world, true);
    game::Game& g = *handle;
    game_clock_minutes(g) = 720;
    creatures_of(g).bestiary = 1;
    // Nothing else lives or comes: the pet is alone with the player.
    creatures_of(g).hostiles.clear();
    creatures_of(g).creatures.clear();
    creatures_of(g).next_spawn_time = std::numeric_limits<float>::max();
    game::summon_creature(creatures_of(g), player_of(g), events_of(g), world, kPetKind);
    if (creatures_of(g).creatures.empty()) return Value(Value::Object{{"summoned", Value(false)}});

    PetRuns runs;
    runs.id = creatures_of(g).creatures.back().id;
    hold_lure(g, true);
    const double health_start = player_of(g).health;
    const double gap_summoned = pet_gap(g, runs.id);
    run_tovalin(runs, g, world, 2, false);
    const double gap_no_lure = pet_gap(g, runs.id);
    run_tovalin(runs, g, world, 8, true);
    const double gap_berries = pet_gap(g, runs.id);
    // A strike without damage: the pet is alarmed.
    if (const auto at = game::find_creature(creatures_of(g).creatures, runs.id))
        creatures_of(g).creatures[*at].alarm = 8.0f;
    run_tovalin(runs, g, world, 3, true);
    const double gap_struck = pet_gap(g, runs.id);
    const game::Creature* pet = find_pet(g, runs.id);
    const bool fleeing = pet && pet->state == kFleeing;

    const glm::vec3 view = game::view_bob_offset(player_of(g));
    const game::LookTarget look{game_clock(g), player_of(g).position + glm::vec3(0.0f, 1.6f, 0.0f)};
    std::vector<models::PosedPart> parts;
    game::draw_creatures(creatures_of(g), view, world::detail_factor(), parts, every_tile_in, &look);

    const game::CreatureRig& rig = game::rig_of_kind(kPetKind);
    Value::Array clips;
    for (const std::string& name : runs.clips_played)
        clips.push_back(Value(name));
    Value::Object weights;
    for (std::string_view zone : kPetZones)
        weights.emplace(std::string(zone), Value(pet_spawn_weight(game::spawn_list(zone, 1, false))));

    Value::Object o;
    o.emplace("summoned", Value(true));
    o.emplace("model", Value(rig.model ? rig.model->id : std::string()));
    constexpr std::array<std::string_view, 3> kTempers{"hostile", "neutral", "passive"};
    o.emplace("temper", Value(std::string(kTempers[std::min<size_t>(game::species_of(kPetKind).temper, 2)])));
    o.emplace("clips_in_model", Value(uint64_t(rig.model ? rig.model->clips.size() : 0)));
    o.emplace("clips_played", Value(std::move(clips)));
    o.emplace("metres_walked", finite_or_null(runs.metres_walked));
    o.emplace("finite", Value(runs.finite));
    o.emplace("gap_summoned", finite_or_null(gap_summoned));
    o.emplace("gap_after_2s_no_lure", finite_or_null(gap_no_lure));
    o.emplace("gap_after_8s_berries", finite_or_null(gap_berries));
    o.emplace("gap_after_struck_3s", finite_or_null(gap_struck));
    o.emplace("fleeing_after_struck", Value(fleeing));
    o.emplace("ranger_health_start", finite_or_null(health_start));
    o.emplace("ranger_health_end", finite_or_null(player_of(g).health));
    o.emplace("attack_clips", Value(uint64_t(rig.attacks.size())));
    o.emplace("attack_cry", Value(nullptr));
    o.emplace("parts_drawn", Value(uint64_t(parts.size())));
    o.emplace("spawn_weight_animals_day", Value(std::move(weights)));
    o.emplace("natural_spawn_60s", natural_spawning(world));
    return Value(std::move(o));
}

}  // namespace mf::probe
