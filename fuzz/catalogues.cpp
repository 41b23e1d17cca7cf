// Fuzz target of the catalogues: every JSON catalogue document the program embeds, each read by
// its own reader as it is read on first use: decoration (cave props, flora props, sea life, sea
// props), extended biomes, guns, arsenal, energy, item sprites, ship hulls, tree physics and the
// model icon list; the ship hulls go on through the loader's check of their table. Every input goes to every
// reader; a document that is not a reader's own fails there at once.
#include <cstdint>

#include "base/panic.h"
#include "fuzz_support.h"
#include "game/items/item_sprites.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/ships/sailing/hull.h"
#include "models/trees/tree_physics.h"
#include "ui/pictures/item_icons.h"
#include "world/biomes/decor_catalogues.h"
#include "world/climate/ext_biomes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    const auto text = mf::fuzz::text_of(data, size);
    (void)mf::world::read_cave_props(text);
    (void)mf::world::read_flora_props(text);
    (void)mf::world::read_sea_life(text);
    (void)mf::world::read_sea_props(text);
    (void)mf::world::read_extended_biomes(text);
    (void)mf::game::read_gun_catalog(text);
    (void)mf::game::read_arsenal_catalog(text);
    (void)mf::game::read_energy_catalog(text);
    (void)mf::game::read_item_sprites(text);
    if (auto hulls = mf::game::read_hull_files(text)) {
        // The ship loader's check of the table panics on hulls out of order or inside out.
        try {
            (void)mf::game::checked_hull_table(std::move(*hulls));
        } catch (const mf::Panic&) {
        }
    }
    (void)mf::models::load_tree_physics(text);
    (void)mf::ui::read_model_icon_manifest(text);
    return 0;
}
