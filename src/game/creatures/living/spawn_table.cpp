#include "game/creatures/living/spawn_table.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <tuple>

#include "game/creatures/species.h"
#include "game/creatures/species_keys.h"
#include "game/creatures/species_traits.h"
#include "world/climate/ext_biomes.h"

namespace mf::game {
namespace {

// One row: biome names, group (H hostile, A animals, B birds, F water), time (d day, n night,
// b both), then "key weight" pairs.
struct SpawnRow {
    std::string_view biomes;
    char group;
    char when;
    std::string_view entries;
};

constexpr std::array<SpawnRow, 89> kSpawnRows{{
    {"plains meadow flower-meadow sunflower-plains", 'H', 'n', "zombie 5 skeleton_archer 3 spider 3 slime 2 ghost 1 wolf 1"},
    {"plains meadow flower-meadow sunflower-plains", 'A', 'b', "deer 3 rabbit 4 sheep 4 fox 2 boar 1 horse 3 tovalin 4"},
    {"plains meadow flower-meadow sunflower-plains", 'B', 'd', "sparrow 4 robin 3 crow 2"},
    {"forest autumn-forest birch-forest birch-grove dark-forest river-valley", 'H', 'n', "zombie 4 ghoul 2 spider 4 wolf 3 skeleton 2 ghost 1 goblin 2"},
    {"forest autumn-forest birch-forest birch-grove dark-forest river-valley", 'H', 'd', "goblin 3 spider 1 wolf 1"},
    {"forest autumn-forest birch-forest birch-grove dark-forest river-valley", 'B', 'd', "robin 3 crow 3 sparrow 2"},
    {"forest autumn-forest birch-forest birch-grove dark-forest river-valley", 'A', 'b', "deer 4 boar 3 bear 1 fox 3 rabbit 2 moose 1 tovalin 5"},
    {"taiga snowy-taiga old-growth-taiga", 'H', 'n', "wolf 4 zombie 3 skeleton 2 spider 2 ghost 2 ice_wolf 1"},
    {"taiga snowy-taiga old-growth-taiga", 'H', 'd', "wolf 2"},
    {"taiga snowy-taiga old-growth-taiga", 'A', 'b', "moose 3 deer 2 reindeer 2 bear 2 fox 2 rabbit 2 tovalin 1"},
    {"taiga snowy-taiga old-growth-taiga", 'B', 'd', "crow 3 eagle 1 snowy_owl 1"},
    {"swamp bog marsh", 'H', 'n', "swamp_hag 3 zombie 3 drowned 3 slime 3 moss_slime 3 crocodile 2 spider 1"},
    {"swamp bog marsh", 'H', 'd', "crocodile 2 slime 1 moss_slime 1"},
    {"swamp bog marsh", 'A', 'b', "toad 4 frog 4 deer 1 boar 1"},
    {"swamp bog marsh", 'B', 'd', "flamingo 2 crow 2 sparrow 1"},
    {"mangrove mangrove-swamp", 'H', 'n', "crocodile 4 drowned 3 swamp_hag 2 jungle_spider 2"},
    {"mangrove mangrove-swamp", 'H', 'd', "crocodile 3"},
    {"mangrove mangrove-swamp", 'A', 'b', "toad 3 frog 3 chimpanzee 1 cobra 1"},
    {"mangrove mangrove-swamp", 'B', 'd', "flamingo 3 macaw 3 seagull 1"},
    {"desert dunes dune-sea", 'H', 'n', "mummy 5 husk 5 scorpion 4 skeleton_archer 1"},
    {"desert dunes dune-sea", 'H', 'd', "scorpion 3 husk 1"},
    {"desert dunes dune-sea", 'A', 'b', "camel 4 lizard 4 rattlesnake 3 rabbit 1"},
    {"desert dunes dune-sea", 'B', 'd', "vulture 4"},
    {"desert dunes dune-sea", 'B', 'n', ""},
    {"badlands mesa canyon", 'H', 'n', "husk 4 mummy 3 scorpion 3 skeleton 3 skeleton_archer 3"},
    {"badlands mesa canyon", 'H', 'd', "scorpion 2"},
    {"badlands mesa canyon", 'A', 'b', "lizard 3 rattlesnake 3 goat 2 camel 1"},
    {"badlands mesa canyon", 'B', 'd', "vulture 4 eagle 1"},
    {"oasis", 'H', 'n', "husk 3 drowned 2 scorpion 2"},
    {"oasis", 'A', 'b', "frog 3 camel 3 rabbit 2 lizard 2"},
    {"oasis", 'B', 'd', "sparrow 2 macaw 2 flamingo 1"},
    {"salt-flats salt-flat", 'H', 'n', "husk 3 mummy 2 scorpion 2"},
    {"salt-flats salt-flat", 'A', 'b', "lizard 2 camel 2"},
    {"salt-flats salt-flat", 'B', 'd', "flamingo 5 vulture 1"},
    {"savanna savannah savanna-plateau", 'H', 'n', "hyena 5 zombie 2 husk 2 spider 1"},
    {"savanna savannah savanna-plateau", 'H', 'd', "hyena 2"},
    {"savanna savannah savanna-plateau", 'A', 'b', "zebra 5 giraffe 3 elephant 2 rhino 2 lion 2 ostrich 3"},
    {"savanna savannah savanna-plateau", 'B', 'd', "vulture 4 sparrow 1"},
    {"steppe prairie grassland", 'H', 'n', "wolf 4 zombie 3 skeleton_archer 2"},
    {"steppe prairie grassland", 'H', 'd', "wolf 1"},
    {"steppe prairie grassland", 'A', 'b', "horse 5 bison 4 rabbit 2 fox 1"},
    {"steppe prairie grassland", 'B', 'd', "eagle 2 crow 2"},
    {"jungle bamboo-jungle rainforest sparse-jungle", 'H', 'n', "jaguar 3 jungle_spider 4 jungle_spirit 2 zombie 2 tiger 2"},
    {"jungle bamboo-jungle rainforest sparse-jungle", 'H', 'd', "jungle_spider 2 jaguar 1 tiger 1"},
    {"jungle bamboo-jungle rainforest sparse-jungle", 'A', 'b', "gorilla 3 chimpanzee 4 cobra 2 toad 2"},
    {"jungle bamboo-jungle rainforest sparse-jungle", 'B', 'd', "macaw 5"},
    {"tropical-island tropical-beach palm-beach", 'H', 'n', "drowned 3 jungle_spider 2 skeleton 2 jungle_spirit 1"},
    {"tropical-island tropical-beach palm-beach", 'H', 'd', ""},
    {"tropical-island tropical-beach palm-beach", 'A', 'b', "chimpanzee 2 lizard 2 cobra 1 toad 1"},
    {"tropical-island tropical-beach palm-beach", 'B', 'd', "macaw 4 seagull 3"},
    {"cherry-forest cherry-grove", 'H', 'n', "jungle_spirit 2 ghost 2 zombie 3 skeleton_archer 2"},
    {"cherry-forest cherry-grove", 'A', 'b', "deer 3 rabbit 4 fox 2 horse 1 tovalin 4"},
    {"cherry-forest cherry-grove", 'B', 'd', "robin 3 sparrow 3"},
    {"alpine-meadow highland-meadow", 'H', 'n', "skeleton 2 wolf 3 ghost 2"},
    {"alpine-meadow highland-meadow", 'A', 'b', "goat 4 sheep 3 horse 2 deer 1"},
    {"alpine-meadow highland-meadow", 'B', 'd', "eagle 3"},
    {"crags stony-peaks highlands", 'H', 'n', "skeleton 4 skeleton_archer 4 wolf 3 spider 2 ghost 2"},
    {"crags stony-peaks highlands", 'A', 'b', "goat 4 sheep 2 bear 1 deer 1"},
    {"crags stony-peaks highlands", 'B', 'd', "eagle 3 crow 2 vulture 1"},
    {"snowy-peaks frozen-peaks jagged-peaks glacier ice-spikes", 'H', 'n', "yeti 2 ice_golem 2 skeleton 3 ice_wolf 3 ghost 2"},
    {"snowy-peaks frozen-peaks jagged-peaks glacier ice-spikes", 'H', 'd', "ice_wolf 1 yeti 1"},
    {"snowy-peaks frozen-peaks jagged-peaks glacier ice-spikes", 'A', 'b', "goat 4 mammoth 1"},
    {"snowy-peaks frozen-peaks jagged-peaks glacier ice-spikes", 'B', 'd', "snowy_owl 2 eagle 2"},
    {"tundra snowy-plains ice-plains", 'H', 'n', "ice_wolf 5 polar_bear 2 yeti 2 skeleton 2 ice_golem 1"},
    {"tundra snowy-plains ice-plains", 'H', 'd', "ice_wolf 2 polar_bear 2"},
    {"tundra snowy-plains ice-plains", 'A', 'b', "reindeer 5 mammoth 3 fox 2 rabbit 2 penguin 1"},
    {"tundra snowy-plains ice-plains", 'B', 'b', "snowy_owl 4"},
    {"snowy-beach frozen-beach ice-shelf", 'H', 'n', "drowned 3 ice_wolf 2 polar_bear 2"},
    {"snowy-beach frozen-beach ice-shelf", 'H', 'd', "polar_bear 1"},
    {"snowy-beach frozen-beach ice-shelf", 'A', 'b', "penguin 6 reindeer 1"},
    {"snowy-beach frozen-beach ice-shelf", 'B', 'd', "seagull 3 snowy_owl 1"},
    {"snowy-beach frozen-beach ice-shelf", 'F', 'b', "walrus 3 cod 3 herring 3"},
    {"volcanic volcano ash-fields basalt-deltas lava-fields", 'H', 'n', "magma_cube 4 lava_golem 2 fire_spirit 3 lava_hound 3 skeleton 2"},
    {"volcanic volcano ash-fields basalt-deltas lava-fields", 'H', 'd', "magma_cube 2 lava_hound 2 fire_spirit 1"},
    {"volcanic volcano ash-fields basalt-deltas lava-fields", 'A', 'b', "lizard 2 goat 1"},
    {"volcanic volcano ash-fields basalt-deltas lava-fields", 'B', 'd', "vulture 2 crow 2"},
    {"hell", 'H', 'n', "hellhound 4 blaze 3 demon_knight 2 magma_cube 3 lava_golem 1 fire_spirit 2 lava_hound 2"},
    {"hell", 'H', 'd', "hellhound 3 blaze 2 magma_cube 2"},
    {"hell", 'A', 'b', "lizard 1"},
    {"hell", 'B', 'b', "vulture 0"},
    {"hell", 'F', 'b', "cod 0"},
    {"mushroom-fields mushroom", 'H', 'n', "moss_slime 4 slime 3 cave_spider 2 ghost 1"},
    {"mushroom-fields mushroom", 'H', 'd', "moss_slime 2"},
    {"mushroom-fields mushroom", 'A', 'b', "frog 4 rabbit 2 boar 3"},
    {"mushroom-fields mushroom", 'B', 'd', "crow 2"},
    {"ocean deep-ocean", 'F', 'b', "herring 4 cod 3 octopus 1 dolphin 2"},
    {"warm-ocean lukewarm-ocean coral-reef lagoon", 'F', 'b', "dolphin 3 herring 2 cod 1 octopus 2"},
    {"frozen-ocean cold-ocean deep-frozen-ocean", 'F', 'b', "walrus 3 cod 3 herring 3"},
    {"river lake", 'F', 'b', "trout 4 salmon 3"},
}};

using SpawnKey = std::tuple<std::string, uint8_t, bool>;

// The wildlife tables the extended biomes name: four lists each, of "key weight" pairs. The spawn
// table reads list 0 by night, list 1 by day, list 2 by day and night and list 3 by day; each
// creature is filed in the group of its own kind.
struct WildlifeTable {
    std::string_view name;
    std::array<std::string_view, 4> lists;
};

constexpr std::array<WildlifeTable, 11> kWildlifeTables{{
    {"wind", {"wolf 4 skeleton 3 ghost 2 skeleton_archer 2", "goat 3 sheep 2 rabbit 2 fox 1", "eagle 2 crow 2",
              "vulture 1"}},
    {"eerie", {"zombie 4 ghoul 3 ghost 3 skeleton 3 spider 3 swamp_hag 1", "fox 1 rabbit 1", "crow 4",
               "ghost 1 spider 1"}},
    {"fairy", {"jungle_spirit 3 ghost 2 slime 2 moss_slime 2", "deer 3 rabbit 4 fox 2 tovalin 5 frog 2",
               "robin 3 sparrow 3 macaw 1", "toad 1"}},
    {"bog", {"swamp_hag 3 drowned 3 zombie 2 moss_slime 3 slime 2", "toad 4 frog 4 boar 1", "crow 2 flamingo 1",
             "crocodile 2"}},
    {"cicadas", {"spider 3 hyena 2 zombie 2 cobra 1", "deer 2 rabbit 3 lizard 3 boar 2 horse 1", "sparrow 3 robin 2",
                 "rattlesnake 2"}},
    {"crystal", {"ice_golem 2 skeleton 3 ghost 2 slime 2", "goat 2 rabbit 1", "snowy_owl 1 eagle 1", "lizard 1"}},
    {"forest_day", {"zombie 3 spider 3 wolf 2 goblin 2 skeleton 2", "deer 4 boar 3 fox 3 bear 1 tovalin 3",
                    "robin 3 crow 2 sparrow 2", "goblin 1"}},
    {"surf", {"drowned 4 skeleton 2 crocodile 1", "penguin 1 lizard 2", "seagull 5", "crocodile 1"}},
    {"lava", {"magma_cube 4 lava_hound 3 fire_spirit 3 lava_golem 1", "lizard 2", "vulture 2", "lava_hound 1"}},
    {"meadow", {"zombie 3 skeleton_archer 2 spider 2 slime 1", "sheep 4 rabbit 4 deer 3 horse 2 tovalin 4",
                "sparrow 4 robin 3", "fox 1"}},
    {"waterfall", {"drowned 3 jungle_spider 2 jaguar 1", "chimpanzee 3 frog 3 toad 2", "macaw 4", "trout 3 salmon 2"}},
}};

std::vector<std::string_view> spawn_words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t j = std::min(text.find(' ', i), text.size());
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Files each named creature under the biome in its kind's group (birds 2, water creatures 3,
// passive animals 1, the rest 0); one already there keeps the larger weight.
void add_catalogue_spawns(absl::flat_hash_map<SpawnKey, SpawnList>& table, const std::string& biome, bool night,
                          std::string_view entries) {
    const auto w = spawn_words(entries);
    for (size_t i = 0; i + 1 < w.size(); i += 2) {
        const auto kind = species_from_key(w[i]);
        if (!kind) continue;
        const SpeciesRecord& sp = species_of(*kind);
        const uint8_t group = sp.family == 5 ? 2 : sp.family == 6 ? 3 : sp.temper == 2 ? 1 : 0;
        const uint32_t weight = uint32_t(std::stoul(std::string(w[i + 1])));
        SpawnList& list = table[SpawnKey{biome, group, night}];
        auto it = std::find_if(list.begin(), list.end(), [&](const SpawnEntry& x) { return x.kind == *kind; });
        if (it != list.end())
            it->weight = std::max(it->weight, weight);
        else
            list.push_back({*kind, weight});
    }
}

const absl::flat_hash_map<SpawnKey, SpawnList>& spawn_table() {
    static const absl::flat_hash_map<SpawnKey, SpawnList> table = [] {
        absl::flat_hash_map<SpawnKey, SpawnList> out;
        for (const SpawnRow& row : kSpawnRows) {
            const uint8_t group = row.group == 'H' ? 0 : row.group == 'A' ? 1 : row.group == 'B' ? 2 : 3;
            SpawnList entries;
            const auto w = spawn_words(row.entries);
            for (size_t i = 0; i + 1 < w.size(); i += 2)
                if (const auto kind = builtin_kind_of_key(w[i]))
                    entries.push_back({*kind, uint32_t(std::stoul(std::string(w[i + 1])))});
            for (std::string_view biome : spawn_words(row.biomes))
                for (const bool night : {false, true}) {
                    if ((row.when == 'd' && night) || (row.when == 'n' && !night)) continue;
                    SpawnList& list = out[SpawnKey{normalise_biome_name(biome), group, night}];
                    for (const SpawnEntry& e : entries) {
                        auto it = std::find_if(list.begin(), list.end(),
                                               [&](const SpawnEntry& x) { return x.kind == e.kind; });
                        if (it != list.end())
                            it->weight = e.weight;
                        else
                            list.push_back(e);
                    }
                }
        }
        for (const world::ExtendedBiome& biome : world::extended_biomes()) {
            const std::string name = normalise_biome_name(biome.slug);
            for (uint8_t group = 0; group < 3; ++group)
                for (const bool night : {false, true}) out[SpawnKey{name, group, night}].clear();
            const auto table = std::find_if(kWildlifeTables.begin(), kWildlifeTables.end(),
                                            [&](const WildlifeTable& t) { return t.name == biome.wildlife; });
            if (table == kWildlifeTables.end()) continue;
            const std::pair<size_t, bool> passes[] = {{0, true}, {1, false}, {2, true}, {2, false}, {3, false}};
            for (const auto& [list, night] : passes) add_catalogue_spawns(out, name, night, table->lists[list]);
        }
        return out;
    }();
    return table;
}

}  // namespace

std::string normalise_biome_name(std::string_view name) {
    const size_t a = name.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string_view::npos) return {};
    const size_t b = name.find_last_not_of(" \t\r\n\f\v");
    std::string out(name.substr(a, b - a + 1));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c == '_') c = '-';
    }
    return out;
}

const SpawnList* spawn_list(std::string_view biome, uint8_t group, bool night) {
    const auto& table = spawn_table();
    const auto it = table.find(SpawnKey{normalise_biome_name(biome), group, night});
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace mf::game
