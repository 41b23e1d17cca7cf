#include "save/places.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

#include "world/hell/hell.h"
#include "world/seeds/world_kind.h"

namespace mf::save {
namespace {

void note_visit(DimensionSave& places, const Dimension& place) {
    if (const auto* planet = std::get_if<PlanetId>(&place);
        planet && std::find(places.visited.begin(), places.visited.end(), *planet) == places.visited.end())
        places.visited.push_back(*planet);
}

}  // namespace

DimensionSave place_register_from_save(DimensionSave saved) {
    if (std::holds_alternative<HellPlace>(saved.current)) saved.hell_unlocked = true;
    if (std::holds_alternative<MoonPlace>(saved.current)) saved.moon_unlocked = true;
    note_visit(saved, saved.current);
    return saved;
}

DimensionSave build_dimension_save(const DimensionSave& places) {
    DimensionSave out = places;
    out.crafts_by_place = true;
    return out;
}

world::WorldKind place_world_kind(const Dimension& place, world::WorldKind home) {
    if (std::holds_alternative<HellPlace>(place)) return world::WorldKind::Hell;
    if (std::holds_alternative<MoonPlace>(place)) return world::WorldKind::Moon;
    if (const auto* planet = std::get_if<PlanetId>(&place))
        return world::planet_world_kind(static_cast<uint8_t>(*planet));
    return home;
}

uint64_t place_seed(const Dimension& place, uint64_t home_seed) {
    if (std::holds_alternative<HellPlace>(place)) return world::hell_seed(home_seed);
    if (std::holds_alternative<MoonPlace>(place)) return world::moon_seed(home_seed);
    if (const auto* planet = std::get_if<PlanetId>(&place))
        return world::planet_seed(home_seed, static_cast<uint8_t>(*planet));
    return home_seed;
}

bool snapshot_of_place(const WorldSnapshot& snapshot, const Dimension& place) {
    if (std::holds_alternative<Overworld>(place)) return world::is_overworld(snapshot.terrain);
    return snapshot.terrain == place_world_kind(place, world::WorldKind::Biomes);
}

WorldSnapshot swap_place_snapshots(DimensionSave& places, WorldSnapshot departing, const Dimension& target,
                                   uint64_t home_seed, world::WorldKind home) {
    std::optional<WorldSnapshot> entered;
    if (places.parked && snapshot_of_place(*places.parked, target)) {
        entered = std::move(*places.parked);
        places.parked.reset();
    } else {
        const auto it = std::find_if(places.others.begin(), places.others.end(),
                                     [&](const WorldSnapshot& s) { return snapshot_of_place(s, target); });
        if (it != places.others.end()) {
            entered = std::move(*it);
            places.others.erase(it);
        }
    }
    if (!entered) {
        entered = WorldSnapshot{};
        entered->seed = place_seed(target, home_seed);
        entered->forest = world::ForestGenerator::Models;
        entered->terrain = place_world_kind(target, home);
    }
    if (world::is_overworld(departing.terrain))
        places.parked = std::move(departing);
    else
        places.others.push_back(std::move(departing));
    places.current = target;
    if (std::holds_alternative<MoonPlace>(target)) places.moon_unlocked = true;
    if (std::holds_alternative<HellPlace>(target)) places.hell_unlocked = true;
    note_visit(places, target);
    return std::move(*entered);
}

std::optional<std::array<float, 2>> mark_hell_exit(uint64_t hell_seed, std::vector<Marker>& markers, float x,
                                                   float z) {
    constexpr int32_t kCell = 352;
    const int32_t cx = base::floor_div(base::floor_to<int32_t>(x), kCell);
    const int32_t cz = base::floor_div(base::floor_to<int32_t>(z), kCell);
    std::optional<std::array<float, 2>> best;
    float best_d = 0.0f;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const world::HellCell c = world::hell_cell(hell_seed, cx + dx, cz + dz);
            if (!c.found) continue;
            const std::array<float, 2> p = {float(c.x) + 0.5f, float(c.z) + 0.5f};
            const float d = std::hypot(p[0] - x, p[1] - z);
            if (!best || d < best_d) {
                best = p;
                best_d = d;
            }
        }
    if (!best) return std::nullopt;
    const bool known = std::any_of(markers.begin(), markers.end(), [&](const Marker& m) {
        return std::hypot(m.x - (*best)[0], m.z - (*best)[1]) <= 4.0f;
    });
    if (!known) markers.push_back({(*best)[0], (*best)[1], "star", "Ascension shrine"});
    return best;
}

}  // namespace mf::save
