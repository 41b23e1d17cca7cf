#include "game/creatures/living/spawning.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/behaviour.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/herds.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/living/spawn_table.h"
#include "game/creatures/living/steering.h"
#include "game/creatures/species.h"
#include "sky/planets.h"
#include "world/climate/ext_biomes.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<std::string_view, 28> kSurfaceBiomeNames{
    "classic",     "ocean",         "beach",           "river",        "plains",      "forest",
    "taiga",       "autumn-forest", "swamp",           "desert",       "badlands",    "crags",
    "snowy-peaks", "tundra",        "river-valley",    "savanna",      "jungle",      "tropical-island",
    "mangrove",    "volcanic",      "mushroom-fields", "cherry-grove", "birch-grove", "alpine-meadow",
    "steppe",      "salt-flats",    "oasis",           "dune-sea"};

constexpr std::array<std::string_view, 8> kPlanetBiomes{"planet_verdance", "planet_mycora", "planet_glacia",
                                                        "planet_dunmar",   "planet_cindra", "planet_belt",
                                                        "planet_tharros",  "planet_nereon"};

template <class Words>
bool name_has_any(std::string_view s, const Words& words) {
    for (auto w : words)
        if (s.find(w) != std::string_view::npos) return true;
    return false;
}

constexpr std::array<std::string_view, 7> kFrozenWords{"tundra",  "snow",   "frost", "ice",
                                                       "glacier", "frozen", "taiga"};

std::string cave_habitat(std::string_view biome, float viewer_y) {
    if (viewer_y < -15.0f) return "deep-dark";
    if (name_has_any(biome, kFrozenWords)) return "frozen";
    if (name_has_any(biome,
                     std::initializer_list<std::string_view>{"jungle", "rainforest", "swamp", "mangrove",
                                                             "bayou", "lush", "bamboo", "fen", "marsh"}))
        return "lush";
    if (name_has_any(biome, std::initializer_list<std::string_view>{"mushroom", "glowcap", "fungus"}))
        return "mushroom";
    if (name_has_any(biome, std::initializer_list<std::string_view>{"crystal", "quartz", "glass", "mirror",
                                                                    "sorcerer"}))
        return "crystal";
    if (name_has_any(biome, std::initializer_list<std::string_view>{"desert", "badlands", "canyon", "dune",
                                                                    "mesa", "hoodoo", "karst", "crags"}))
        return "dripstone";
    if (name_has_any(biome, std::initializer_list<std::string_view>{"peaks"})) return "dripstone";
    return "plain";
}

std::string water_habitat(std::string_view biome, int32_t depth) {
    if (biome == "river" || biome == "river-valley") return "river";
    const bool frozen = name_has_any(biome, kFrozenWords);
    const bool warm = name_has_any(
        biome, std::initializer_list<std::string_view>{"tropical", "jungle", "mangrove", "coral", "savanna",
                                                       "desert", "atoll", "rainforest", "black-sand"});
    if (depth > 11) return "deep-ocean";
    if (frozen) return "cold-ocean";
    if (!warm) return "ocean";
    return depth < 5 ? "lagoon" : "warm-ocean";
}

SpawnList parse_spawn_keys(std::string_view text) {
    SpawnList out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t a = text.find(' ', i);
        const size_t b = std::min(text.find(' ', a + 1), text.size());
        const auto kind = builtin_kind_of_key(text.substr(i, a - i));
        if (kind) out.push_back({*kind, uint32_t(std::stoul(std::string(text.substr(a + 1, b - a - 1))))});
        i = b + 1;
    }
    return out;
}

}  // namespace

std::string surface_biome_name(uint8_t biome_byte, uint8_t ext) {
    if (biome_byte < kSurfaceBiomeNames.size()) return std::string(kSurfaceBiomeNames[biome_byte]);
    if (biome_byte == 28) return world::extended_biome(ext % 72).slug;
    return {};
}

std::string spawn_habitat_key(const HabitatSpot& spot) {
    if (!spot.world_name.empty()) return "world:" + std::string(spot.world_name);
    if (spot.under_cover) return "cave:" + cave_habitat(spot.biome, spot.viewer_y);
    if (spot.spawn_class == 3) return "sea:" + water_habitat(spot.biome, spot.depth);
    return "zone:" + std::string(spot.biome);
}

std::string fallback_keys(const FallbackCase& c) {
    const uint8_t z = c.zone;
    switch (c.spawn_class) {
        case 0:
            if (c.underground)
                return "cave_spider 5 spider 2 skeleton 3 zombie 3 ghoul 2 slime 2 skeleton_archer 1";
            if (c.night) {
                switch (z) {
                    case 1:
                        return "husk 4 drowned 4 zombie 2 spider 1";
                    case 2:
                        return "drowned 4 zombie 2 slime 3";
                    case 3:
                        return "zombie 5 skeleton_archer 3 spider 3 slime 2 ghost 1 wolf 1";
                    case 4:
                        return "zombie 4 ghoul 3 spider 4 wolf 3 skeleton 2 skeleton_archer 2 ghost 2 "
                               "moss_slime 2 "
                               "goblin 2";
                    case 5:
                        return "skeleton 4 skeleton_archer 4 wolf 3 spider 2 ghost 2";
                    case 6:
                        return "skeleton 3 ghost 3 wolf 3";
                    default:
                        return {};
                }
            }
            if (z == 2) return "slime 1";
            if (z == 4) return "goblin 3 spider 1 moss_slime 1 wolf 1";
            if (z == 5) return "wolf 1 goblin 1";
            return {};
        case 1:
            switch (z) {
                case 1:
                    return "rabbit 1 frog 1";
                case 2:
                    return "deer 3 rabbit 2 frog 2 fox 1 boar 1 tovalin 2";
                case 3:
                    return "deer 3 rabbit 5 sheep 4 fox 2 boar 1 tovalin 4";
                case 4:
                    return "deer 4 boar 3 bear 1 fox 3 rabbit 2 tovalin 5";
                case 5:
                    return "goat 4 sheep 2 bear 1 deer 1";
                case 6:
                    return "goat 5";
                default:
                    return {};
            }
        case 2:
            if (c.night) return z == 3 || z == 4 ? "crow 1" : "";
            if (z <= 1) return "seagull 6";
            if (z == 2) return "sparrow 2 crow 1 seagull 1";
            if (z == 3) return "sparrow 4 robin 3 crow 2";
            if (z == 4) return "robin 3 crow 3 sparrow 2";
            if (z == 5 || z == 6) return "eagle 3 crow 2";
            return {};
        default:
            if (c.depth < 2) return {};
            if (z == 2) return "trout 4 salmon 3";
            return c.depth <= 4 ? "herring 3 cod 2" : "herring 4 cod 3 octopus 1";
    }
}

void spawn_pass(CreaturesState& cs, float now, const world::World& world, glm::vec3 V, glm::vec2 F,
                bool night, bool cover) {
    const auto alive = std::count_if(cs.creatures.begin(), cs.creatures.end(),
                                     [](const Creature& c) { return c.health != 0; });
    cs.next_spawn_time = now + (alive > 19 ? 0.3f : 0.1f);
    const uint8_t cls = uint8_t(cs.spawn_counter % 4);
    ++cs.spawn_counter;
    const uint64_t seed = world.seed();
    const world::WorldKind wk = world.kind();
    const uint8_t wkb = uint8_t(wk);
    const bool moon = wk == world::WorldKind::Moon;
    const bool planet = world::is_planet(wk);
    const bool hell = wk == world::WorldKind::Hell;
    std::string world_name;
    if (moon) world_name = "moon";
    if (planet) world_name = std::string(sky::PLANETS[wkb].id);

    const auto n = std::count_if(cs.creatures.begin(), cs.creatures.end(), [&](const Creature& c) {
        return c.health != 0 && spawn_class_of(c.kind) == cls;
    });
    int64_t cap = cls == 1 ? 14 : cls == 2 ? (night ? 4 : 12) : cls == 3 ? 16 : (cover || night ? 10 : 4);
    if (moon || (planet && wkb >= 5)) cap = cls <= 1 ? 3 : 0;
    if (n >= cap) return;

    const uint32_t time_bits = std::bit_cast<uint32_t>(cs.next_spawn_time);
    const uint64_t counter = cs.spawn_counter;
    auto u_raw = [&](uint64_t extra) {
        return hash_unit(seed ^ (counter * 31) ^ (uint64_t(time_bits) << 20) ^ extra);
    };
    if (cls == 0) {
        if (!world::world_settings_of_seed(seed)->hostile_creatures) return;
        if (!night && !cover && !(u_raw(3) <= 0.35f)) return;
    } else if (cover) {
        return;
    }

    for (uint32_t attempt = 0; attempt < 4; ++attempt) {
        auto u = [&](uint32_t s) { return u_raw((uint64_t(attempt + 1) << 16) | s); };
        float lo = cover ? 9.0f : cls == 3 ? 8.0f : cls == 2 ? 14.0f : 14.0f;
        float hi = cover ? 20.0f : cls == 3 ? 26.0f : cls == 2 ? 38.0f : 42.0f;
        float a = 0.0f;
        if (u(4) < 0.5f) {
            a = std::atan2(F.x, F.y) + (u(5) - 0.5f) * 2.4f;
            if (cls != 3 && !cover) {
                lo = 30.0f;
                hi += 6.0f;
            }
        } else {
            a = u(5) * base::kTwoPi;
        }
        const float dist = lo + u(7) * (hi - lo);
        const int32_t x = int32_t(std::floor(V.x + std::sin(a) * dist));
        const int32_t z = int32_t(std::floor(V.z + std::cos(a) * dist));
        const world::Column col = world::sample_column_cached(seed, x, z);
        const int32_t g = col.height;
        const int32_t w = col.water_level;
        int32_t depth = hell || cover ? -1 : (moon ? w : std::max(w, 3)) - g;
        const uint8_t biome_byte = uint8_t(col.biome.kind);
        if (cls == 3 && biome_byte == 3 && depth == 1) depth = 2;
        std::string biome = hell     ? "hell"
                            : planet ? std::string(kPlanetBiomes[wkb])
                                     : surface_biome_name(biome_byte, col.biome.ext);
        // A classic column has its name for the roster but no built-in list.
        const bool builtin = !biome.empty() && biome != "classic";

        SpawnList list;
        bool found = false;
        if (builtin && !cover && (cls != 3 || depth >= 2) && !moon)
            if (const SpawnList* l = spawn_list(biome, cls, night)) {
                list = *l;
                found = true;
            }
        if (!found && world_name.empty())
            list = parse_spawn_keys(fallback_keys({cls, night, cover, col.terrain_class, depth}));

        const std::string key = spawn_habitat_key({world_name, cover, cls, biome, depth, V.y});
        const auto& index = roster_spawn_index();
        const auto it = index.find(std::make_tuple(key, cls, night));
        uint64_t wb = 0, wr = 0;
        for (const auto& e : list)
            wb += e.weight;
        if (it != index.end())
            for (const auto& e : it->second)
                wr += e.weight;
        if (wr > 0) {
            const uint64_t m = wb < 5 ? 4 : wb;
            for (auto& e : list)
                e.weight = uint32_t(std::min<uint64_t>(uint64_t(e.weight) * wr, UINT32_MAX));
            for (const auto& e : it->second)
                list.push_back({e.kind, uint32_t(std::min<uint64_t>(uint64_t(e.weight) * m, UINT32_MAX))});
        }
        weigh_spawn_candidates(list, depth, cs.creatures);
        uint64_t W = 0;
        for (const auto& e : list)
            W += e.weight;
        if (W == 0) continue;
        uint64_t r = uint64_t(std::floor(double(W) * double(u(9))));
        uint16_t kind = list.front().kind;
        for (const auto& e : list) {
            if (r < e.weight) {
                kind = e.kind;
                break;
            }
            r -= e.weight;
        }
        const SpeciesRecord& s = species_of(kind);
        uint32_t k = uint32_t(std::min<int64_t>(cap - n, herd_size(kind, u(11))));

        std::optional<glm::vec3> leader;
        if (cover) {
            leader = find_cave_floor(world, x, z, int32_t(std::floor(V.y)));
        } else if (cls == 2) {
            leader = bird_perch_scan(world, x, z);
        } else if (cls == 3) {
            const float sf = float(w), gf = float(g);
            float y = 0.0f;
            if (sf - gf > 12.0f)
                y = std::clamp(V.y + (u(17) - 0.5f) * 10.0f, gf + 1.5f, sf - 1.5f);
            else
                y = gf + (sf - gf) * (0.3f + 0.4f * u(13));
            const glm::vec3 p{float(x) + 0.5f, y, float(z) + 0.5f};
            if (world::block_at(world, {x, int32_t(std::floor(y)), z}) == world::Block::Water) leader = p;
        } else {
            if (depth > 0 && !tolerates_water(kind)) continue;
            leader = find_free_cell_near(world, s.half, s.height, x, z);
        }
        if (!leader) continue;
        const glm::vec3 L = *leader;
        const glm::vec3 to = L - V;
        const float dd = glm::length(to);
        if (dd < 0.8f * lo) continue;
        if (dd < 36.0f) {
            const glm::vec3 eye = V + glm::vec3(0.0f, 1.6f, 0.0f);
            glm::vec2 flat{L.x - eye.x, L.z - eye.z};
            if (glm::length(flat) > 0.0f) flat = glm::normalize(flat);
            if (glm::dot(F, flat) > 0.42f) {
                const glm::vec3 seg = L + glm::vec3(0.0f, 0.6f, 0.0f) - eye;
                const float len = glm::length(seg);
                if (len > 0.0f && !cast_block_ray(world, eye, seg / len, len).hit) continue;
            }
        }

        const bool young_kind = breeds_young(kind);
        bool pair = false;
        if (k == 1 && cap - n >= 2 && young_kind && u(15) < 0.45f) {
            k = 2;
            pair = true;
        }
        uint64_t first_id = 0;
        for (uint32_t i = 0; i < k; ++i) {
            ++cs.spawn_counter;
            const SpawnDraws dr = spawn_draws(seed, cs.spawn_counter);
            const float dx = (dr.draw(1) - 0.5f) * 2.4f, dz = (dr.draw(2) - 0.5f) * 2.4f;
            glm::vec3 spot = L;
            if (cls == 2) {
                if (auto p =
                        bird_perch_scan(world, int32_t(std::floor(L.x + dx)), int32_t(std::floor(L.z + dz))))
                    spot = *p;
            } else if (cls == 3) {
                const glm::vec3 q{L.x + 0.6f * dx, L.y + 0.6f * (dr.draw(3) - 0.5f), L.z + 0.6f * dz};
                if (world::block_at(world, {int32_t(std::floor(q.x)), int32_t(std::floor(q.y)),
                                            int32_t(std::floor(q.z))}) == world::Block::Water)
                    spot = q;
            } else if (i > 0 && !cover) {
                const auto p = find_free_cell_near(world, s.half, s.height, int32_t(std::floor(L.x + dx)),
                                                   int32_t(std::floor(L.z + dz)));
                spot = p && std::abs(p->y - L.y) <= 2.5f ? *p : glm::vec3(L.x, L.y + 0.01f * float(i), L.z);
            }
            Creature c = new_creature(dr.id, kind, spot, dr.draw(4) * base::kTwoPi);
            if (i == 0) first_id = c.id;
            const bool young = i > 0 && young_kind && (pair || dr.draw(0x5EED) < 0.4f);
            if (young) {
                c.growth =
                    dr.draw(0x5EEE) < 0.55f ? 0.05f + 0.25f * dr.draw(0x0B) : 0.45f + 0.4f * dr.draw(0x0C);
                c.growth = std::min(c.growth, 0.999f);
                c.parent = first_id;
                const float f = 0.4f + 0.6f * c.growth;
                c.size = c.adult_size * f;
                c.health = uint16_t(std::max(std::round(float(s.health) * f * f), 2.0f));
            } else if (s.temper == 0) {
                const float v = hash_unit(c.id ^ 0xB1D);
                const float factor = v < 0.18f ? 0.8f : v > 0.88f ? 1.28f : 1.0f;
                if (factor != 1.0f) {
                    c.adult_size = (0.96f + 0.08f * hash_unit(c.id ^ 0xB1E)) * factor;
                    c.size = c.adult_size;
                    c.health =
                        uint16_t(std::max(std::round(float(s.health) * std::pow(c.adult_size, 1.6f)), 2.0f));
                }
            }
            if (cls == 2 && dr.draw(6) < 0.5f) {
                c.position.y += 6.0f + 4.0f * dr.draw(8);
                c.state = kCruise;
                c.state_time = now + 6.0f + 10.0f * dr.draw(9);
                const CreatureRig& rig = rig_of_kind(kind);
                if (rig.fly) cross_fade(c, *rig.fly);
            }
            cs.creatures.push_back(std::move(c));
        }
        return;
    }
}

}  // namespace mf::game
