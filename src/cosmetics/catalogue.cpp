#include "cosmetics/catalogue.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace mf::cosmetics {
namespace {

struct Entry {
    std::string_view id;
    std::string_view emplacement;
};

// The hundred items in catalogue order: 25 skins, 20 hats, 15 trails, 12 back items, 8 pets,
// 8 auras, 4 emotes, then the profile's 4 frames and 4 titles.
constexpr std::array<Entry, 100> kItems = {{
    {"skin_sunny_scout", "skin"},
    {"skin_ocean_ranger", "skin"},
    {"skin_berry_ranger", "skin"},
    {"skin_snow_ranger", "skin"},
    {"skin_ember_ranger", "skin"},
    {"skin_neon_ranger", "skin"},
    {"skin_shadow_ranger", "skin"},
    {"skin_golden_ranger", "skin"},
    {"skin_cosmic_ranger", "skin"},
    {"skin_robot_chef", "skin"},
    {"skin_mushroom_buddy", "skin"},
    {"skin_gingerbread_hero", "skin"},
    {"skin_captain_quack", "skin"},
    {"skin_frog_wizard", "skin"},
    {"skin_penguin_patrol", "skin"},
    {"skin_dj_beatblock", "skin"},
    {"skin_star_cadet", "skin"},
    {"skin_fox_knight", "skin"},
    {"skin_bunny_knight", "skin"},
    {"skin_midnight_ninja", "skin"},
    {"skin_mech_pilot", "skin"},
    {"skin_frost_wizard", "skin"},
    {"skin_monkey_king", "skin"},
    {"skin_halo_knight", "skin"},
    {"skin_inferno_knight", "skin"},
    {"hat_red_cap", "chapeau"},
    {"hat_beanie", "chapeau"},
    {"hat_straw", "chapeau"},
    {"hat_bucket", "chapeau"},
    {"hat_flower_crown", "chapeau"},
    {"hat_headphones", "chapeau"},
    {"hat_propeller", "chapeau"},
    {"hat_pirate", "chapeau"},
    {"hat_cowboy", "chapeau"},
    {"hat_bunny_ears", "chapeau"},
    {"hat_cat_ears", "chapeau"},
    {"hat_chef", "chapeau"},
    {"hat_pumpkin_lantern", "chapeau"},
    {"hat_viking", "chapeau"},
    {"hat_wizard", "chapeau"},
    {"hat_top_hat", "chapeau"},
    {"hat_dino_hood", "chapeau"},
    {"hat_crown", "chapeau"},
    {"hat_halo", "chapeau"},
    {"hat_flame_crown", "chapeau"},
    {"trail_cloud_puffs", "trainee"},
    {"trail_mint_ribbon", "trainee"},
    {"trail_bubbles", "trainee"},
    {"trail_autumn_leaves", "trainee"},
    {"trail_gold_sparkles", "trainee"},
    {"trail_heartbeat", "trainee"},
    {"trail_music_notes", "trainee"},
    {"trail_candy_stripe", "trainee"},
    {"trail_retro_pixels", "trainee"},
    {"trail_fire_dash", "trainee"},
    {"trail_frost_crystals", "trainee"},
    {"trail_lightning", "trainee"},
    {"trail_rainbow", "trainee"},
    {"trail_comet", "trainee"},
    {"trail_galaxy", "trainee"},
    {"back_backpack_explorer", "dos"},
    {"back_red_cape", "dos"},
    {"back_turtle_shell", "dos"},
    {"back_butterfly_wings", "dos"},
    {"back_jetpack", "dos"},
    {"back_party_balloon", "dos"},
    {"back_dragon_wings", "dos"},
    {"back_royal_cape", "dos"},
    {"back_fairy_wings", "dos"},
    {"back_angel_wings", "dos"},
    {"back_mech_wings", "dos"},
    {"back_phoenix_wings", "dos"},
    {"pet_fox_kit", "familier"},
    {"pet_bunny", "familier"},
    {"pet_penguin", "familier"},
    {"pet_snowy_owl", "familier"},
    {"pet_rainbow_slime", "familier"},
    {"pet_griffon_chick", "familier"},
    {"pet_baby_dragon", "familier"},
    {"pet_fairy_dragon", "familier"},
    {"aura_fireflies", "aura"},
    {"aura_snowfall", "aura"},
    {"aura_hearts", "aura"},
    {"aura_cherry_petals", "aura"},
    {"aura_embers", "aura"},
    {"aura_static_spark", "aura"},
    {"aura_starlight", "aura"},
    {"aura_void_rift", "aura"},
    {"emote_wave", "emote"},
    {"emote_facepalm", "emote"},
    {"emote_dab", "emote"},
    {"emote_floss", "emote"},
    {"frame_oak", "cadre"},
    {"frame_gold", "cadre"},
    {"frame_crystal", "cadre"},
    {"frame_dragon", "cadre"},
    {"title_explorer", "titre"},
    {"title_master_builder", "titre"},
    {"title_dragon_tamer", "titre"},
    {"title_living_legend", "titre"},
}};

// The emotes' looks, each the avatar clip of its own name.
constexpr std::array<std::pair<std::string_view, uint32_t>, 4> kEmoteLoops = {{
    {"emote_wave", 2},
    {"emote_facepalm", 1},
    {"emote_dab", 1},
    {"emote_floss", 3},
}};

}  // namespace

LookKind look_kind_of_slot(std::string_view emplacement) {
    if (emplacement == "skin") return LookKind::Skin;
    if (emplacement == "chapeau" || emplacement == "dos") return LookKind::Attached;
    if (emplacement == "trainee") return LookKind::Trail;
    if (emplacement == "familier") return LookKind::Pet;
    if (emplacement == "aura") return LookKind::Aura;
    if (emplacement == "emote") return LookKind::Emote;
    return LookKind::None;
}

std::span<const CatalogueItem> cosmetics_catalogue() {
    // Built once, under the static-local guard; read without a lock afterwards.
    static const std::vector<CatalogueItem> list = [] {
        std::vector<CatalogueItem> items;
        items.reserve(kItems.size());
        for (const Entry& e : kItems) {
            CatalogueItem item{e.id, e.emplacement, look_kind_of_slot(e.emplacement), {}};
            for (const auto& [clip, loops] : kEmoteLoops)
                if (clip == e.id) item.emote = {clip, loops};
            items.push_back(item);
        }
        return items;
    }();
    return list;
}

std::optional<CatalogueItem> find_cosmetic(std::string_view id) {
    const auto list = cosmetics_catalogue();
    const auto it = std::find_if(list.begin(), list.end(), [&](const CatalogueItem& item) {
        return item.id.size() == id.size() && item.id == id;
    });
    if (it == list.end()) return std::nullopt;
    return *it;
}

}  // namespace mf::cosmetics
