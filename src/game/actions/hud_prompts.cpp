#include "game/actions/hud_prompts.h"

#include "game/core/sight/aim.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/slot.h"

namespace mf::game {
namespace {

std::optional<std::string_view> prop_prompt(uint8_t tag) {
    if (tag == 0) return "Hold to break";
    if (tag == 1) return "Click to pick up";
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> action_prompt(const AimRecord& aim, float plant_cover, bool cover_crouched) {
    if (aim.target_kind == 1 && aim.hit_slot) {
        const uint16_t k = *aim.hit_slot;
        if (k >= 11 && k <= 14) return "Right click to collect stone";
        if (k <= 1) return "Right click to catch fish";
    }
    if (aim.ground_prop.tag == 1) return "Click to pick up";
    if (const auto p = prop_prompt(aim.cave_prop.tag)) return p;
    if (const auto p = prop_prompt(aim.flora_prop.tag)) return p;
    if (plant_cover >= 0.5f)
        return cover_crouched ? "Hidden in tall grass · crouching"
                              : "Hidden in tall grass · crouch to vanish";
    return std::nullopt;
}

std::optional<std::string_view> held_weapon_hint(const GunSpec* gun, Slot held) {
    if (gun)
        return gun->modes.size() >= 2
                   ? "Right click to fire · Hold left click to aim · R to reload · B to switch fire mode"
                   : "Right click to fire · Hold left click to aim · R to reload";
    if (held >= kFirstEnergy && held <= kLastEnergy) return "Right click to fire · Hold left click to aim";
    return std::nullopt;
}

}  // namespace mf::game
