#pragma once
// The two facts about a seed that are not in the seed itself: the kind of world it makes and
// the options its world was created with. Both live in the process's one seed registry, with
// the open world's circumferences and the player's damage scale, written when a world is
// created or opened and read by every generator thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mf::world {

// One byte: 0–7 a planet (the byte is its planet kind), 8 Islands, 9 Biomes, 10 Hell, 11 Moon.
enum class WorldKind : uint8_t { Islands = 8, Biomes = 9, Hell = 10, Moon = 11 };

constexpr WorldKind planet_world_kind(uint8_t planet_kind) {
    return static_cast<WorldKind>(planet_kind);
}
constexpr bool is_planet(WorldKind kind) {
    return static_cast<uint8_t>(kind) <= 7;
}
// The home worlds, Islands and Biomes, where the journey starts and the other places are reached from.
constexpr bool is_overworld(WorldKind kind) {
    return kind == WorldKind::Islands || kind == WorldKind::Biomes;
}

// The length in blocks after which the rocky planets (kinds 0..4) and the Moon repeat in x and z,
// each a multiple of the chunk width.
inline constexpr std::array<int32_t, 5> kPlanetPeriods{8784, 7248, 7872, 6912, 6288};
inline constexpr int32_t kMoonPeriod = 6288;
// The period of a world of this kind byte: a rocky planet's or the Moon's; 0 for the others.
constexpr int32_t round_body_period(uint8_t kind) {
    if (kind < kPlanetPeriods.size()) return kPlanetPeriods[kind];
    return kind == static_cast<uint8_t>(WorldKind::Moon) ? kMoonPeriod : 0;
}

enum class WorldType : uint8_t { Default = 0, Flat = 1, Islands = 2 };
enum class Difficulty : uint8_t { Easy = 0, Normal = 1, Hard = 2 };
enum class StartTime : uint8_t { Default = 0, Dawn = 1, Noon = 2, Sunset = 3, Night = 4 };
enum class OreAbundance : uint8_t { Rare = 0, Normal = 1, Rich = 2 };

// Which tree generator fills a world's forests.
enum class ForestGenerator : uint8_t { Legacy = 0, Grovemark = 1, Models = 2 };

// The options the player chose for a world. The defaults are those of a seed without
// registered options.
struct GeneratorOptions {
    WorldType world_type = WorldType::Default;
    std::optional<std::string> single_biome;
    bool hell = true;
    bool space = true;
    bool structures = true;
    bool caves = true;
    std::optional<uint32_t> map_limit;
    bool hostile_creatures = true;
    bool day_cycle = true;
    bool weather = true;
    Difficulty difficulty = Difficulty::Normal;
    StartTime start_time = StartTime::Default;
    OreAbundance ores = OreAbundance::Normal;
    bool starter_kit = false;
    bool cities = false;

    bool operator==(const GeneratorOptions&) const = default;
};

using SharedOptions = std::shared_ptr<const GeneratorOptions>;

// Seeds of a world's Hell, Moon and planets, derived from its overworld seed.
uint64_t hell_seed(uint64_t seed);
uint64_t moon_seed(uint64_t seed);
uint64_t planet_seed(uint64_t seed, uint8_t planet_kind);

// Registers the options under the eleven seeds of the world (overworld, Hell, Moon, eight
// planets) and sets the player's damage scale from the difficulty. Options equal to the
// defaults store nothing. Options other than those the seeds held empty every per-seed cache of
// the generators, as reset_seed_registry() does, so a world created again with the same seed and
// other choices is built from its own options only. For use while no world of these seeds is
// being generated.
void register_world_settings(uint64_t seed, const GeneratorOptions& options);

// The options of a seed: its registered ones, else the shared defaults. Never fails.
SharedOptions world_settings_of_seed(uint64_t seed);

// The options registered for the seed, or null when it has none (defaults read as none). The
// answer is this thread's last one, kept while the seed and the registry stay: the reference holds
// until the thread asks for another seed, so copy it to keep it longer.
const SharedOptions& registered_world_settings(uint64_t seed);

void register_world_kind(uint64_t seed, WorldKind kind);
WorldKind world_kind_of_seed(uint64_t seed);

// The text form of a world kind: "Islands", "Biomes", "Hell", "Moon", or "Planet(<name>)".
std::string world_kind_text(WorldKind kind);
// The debug name of a planet kind 0..7 ("Verdance" … "Belt" … "Nereon"); empty past them. The
// solar table's display names (sky) are the players' texts and may differ ("The Belt").
std::string_view planet_kind_text(uint8_t planet_kind);

// Multiplies the damage the player takes; set from the difficulty at registration.
float player_damage_scale();

// Grows by one with every registration of settings or kind. Per-thread caches of values
// derived from the registries keep it beside each entry so that a re-registered seed never
// serves results computed under its old kind or options.
uint64_t registry_generation();

// The circumferences of the open world's round block worlds: the overworld's (16,384 on a
// Biomes world without a map limit) and that of the planet or Moon; 0 where the world is flat.
struct WorldCircumferences {
    float overworld = 0.0f;
    int32_t planet = 0;
};
void register_world_circumferences(const WorldCircumferences& circumferences);
WorldCircumferences world_circumferences();

// Forgets every seed's kind and options, the circumferences and the damage scale, empties every
// per-seed cache of the generators (seed_caches.h), and moves the generation on so that the
// caches kept per thread drop what they hold. For use while no world is being generated.
void reset_seed_registry();

}  // namespace mf::world
