#include "app/worlds/trips.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "game/new_game.h"
#include "game/snapshot.h"
#include "save/session.h"
#include "save/world_save.h"
#include "sky/planets.h"
#include "world/seeds/world_kind.h"

namespace mf::app {
namespace {

// The berth's craft stays as the only one (at index 0); the others are given back. A berth that
// names no craft ends.
std::vector<save::Craft> keep_berth_craft(save::GameSave& player) {
    std::vector<save::Craft> others = std::move(player.crafts);
    player.crafts.clear();
    if (player.craft_berth && player.craft_berth->craft < others.size()) {
        const auto berth = others.begin() + static_cast<std::ptrdiff_t>(player.craft_berth->craft);
        player.crafts.push_back(std::move(*berth));
        others.erase(berth);
        player.craft_berth->craft = 0;
    } else {
        player.craft_berth.reset();
    }
    return others;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

save::Placed stash_place_objects(save::GameSave& player) {
    // The player cannot stay aboard a boat or ship of the place left behind.
    player.riding.reset();
    player.ship_berth.reset();
    save::Placed stash;
    stash.loose_blocks = std::exchange(player.loose_blocks, {});
    stash.furnaces = std::exchange(player.furnaces, {});
    stash.boats = std::exchange(player.boats, {});
    stash.workbenches = std::exchange(player.workbenches, {});
    stash.ships = std::exchange(player.ships, {});
    stash.remains = std::exchange(player.remains, {});
    // A flying rocket carries the player; parked ones stay.
    std::vector<save::Vessel> carried;
    for (save::Vessel& vessel : player.rockets)
        (vessel.flying ? carried : stash.rockets).push_back(std::move(vessel));
    player.rockets = std::move(carried);
    stash.crafts = keep_berth_craft(player);
    return stash;
}

void restore_place_objects(save::GameSave& player, save::Placed stash) {
    player.loose_blocks = std::move(stash.loose_blocks);
    player.furnaces = std::move(stash.furnaces);
    player.boats = std::move(stash.boats);
    player.workbenches = std::move(stash.workbenches);
    player.ships = std::move(stash.ships);
    player.remains = std::move(stash.remains);
    append(player.rockets, std::move(stash.rockets));
    append(player.crafts, std::move(stash.crafts));
}

Arrival travel_to_world(const world::World& left, const game::Game& game, save::WorldSession& session,
                        const save::Dimension& target, glm::vec3 arrival, int32_t view_radius,
                        uint64_t workers, world::ChunkPacker pack) {
    // The overworld, for a fresh snapshot of it: the world left, else the parked one.
    uint64_t home_seed = left.seed();
    world::WorldKind home = world::WorldKind::Biomes;
    if (world::is_overworld(left.kind())) {
        home = left.kind();
    } else if (session.dimension.parked) {
        home_seed = session.dimension.parked->seed;
        home = session.dimension.parked->terrain;
    }
    save::GameSave player = game::snapshot_player(game);
    save::Placed left_behind = stash_place_objects(player);
    save::WorldSnapshot departing = save::snapshot_world(left, *session.map, std::move(left_behind));
    save::WorldSnapshot entered =
        save::swap_place_snapshots(session.dimension, std::move(departing), target, home_seed, home);

    save::PlaceWorld place = save::world_from_snapshot(entered, view_radius, workers, std::move(pack));
    session.map = std::move(place.map);
    restore_place_objects(player, std::move(entered.placed));
    player.position = arrival;
    // Made before the world moves into the arrival.
    game::GameHandle next = game::arriving_game(place.world, player, game);
    return Arrival{std::move(place.world), std::move(next)};
}

Arrival::~Arrival() = default;

bool return_crafts_to_overworld(save::Saved& save, bool& done) {
    if (std::exchange(done, true)) return false;
    if (world::is_overworld(save.terrain)) return false;
    save::DimensionSave& places = save.dimension;
    save::WorldSnapshot* home = nullptr;
    if (places.parked && world::is_overworld(places.parked->terrain)) {
        home = &*places.parked;
    } else {
        for (save::WorldSnapshot& other : places.others)
            if (world::is_overworld(other.terrain)) {
                home = &other;
                break;
            }
    }
    if (!home) return false;
    append(home->placed.crafts, keep_berth_craft(save.player));
    return true;
}

bool migrate_belt_save(save::Saved& save) {
    const auto belt_kind = world::planet_world_kind(sky::kBelt);
    save::DimensionSave& places = save.dimension;
    std::erase(places.visited, save::PlanetId::Belt);
    if (places.parked && places.parked->terrain == belt_kind) places.parked.reset();
    const auto* planet = std::get_if<save::PlanetId>(&places.current);
    if (!(planet && *planet == save::PlanetId::Belt) && save.terrain != belt_kind) return false;

    std::vector<save::WorldSnapshot> records = std::move(places.others);
    places.others.clear();
    if (places.parked) records.push_back(std::move(*std::exchange(places.parked, std::nullopt)));
    const auto home = std::ranges::find_if(
        records, [](const save::WorldSnapshot& r) { return world::is_overworld(r.terrain); });
    if (home != records.end()) {
        save::WorldSnapshot r = std::move(*home);
        records.erase(home);
        save.seed = r.seed;
        save.forest = r.forest;
        save.terrain = r.terrain;
        save.edits = std::move(r.edits);
        save.forms = std::move(r.forms);
        save.plants = std::move(r.plants);
        save.felled_trees = std::move(r.felled_trees);
        save.map = std::move(r.map);
        save.broken_props = std::move(r.broken_props);
        save.broken_cave_props = std::move(r.broken_cave_props);
        save.saplings = std::move(r.saplings);
        // The objects left in the overworld come back with it.
        restore_place_objects(save.player, std::move(r.placed));
    } else {
        save.terrain = world::WorldKind::Biomes;
        save.edits.clear();
        save.forms.clear();
        save.plants.clear();
        save.felled_trees.clear();
        save.map = {};
        save.broken_props.clear();
        save.broken_cave_props.clear();
        save.saplings.clear();
    }
    save.broken_flora.clear();
    places.others = std::move(records);
    places.current = save::Overworld{};

    glm::vec3& p = save.player.position;
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        const float h = std::sqrt(p.x * p.x + p.z * p.z);
        const float radius = std::clamp(2.0f * h, 7300.0f, 11200.0f);
        p = 2.0f * h <= 1.0f ? glm::vec3(radius, 12590.0f, 0.0f)
                             : glm::vec3(p.x / h * radius, 12590.0f, p.z / h * radius);
    }
    return true;
}

void reset_crossfade_slots(CrossfadeSlots& slots, std::optional<CrossfadePicture> picture) {
    slots.picture = std::move(picture);
    // The last holder frees the texture in the toolkit's store.
    slots.texture.reset();
}

std::optional<CrossfadePicture> take_crossfade_picture(CrossfadeSlots& slots) {
    return std::exchange(slots.picture, std::nullopt);
}

void hold_crossfade_texture(CrossfadeSlots& slots, std::shared_ptr<gpu::UiTexture> texture) {
    slots.texture = std::move(texture);
}

}  // namespace mf::app
