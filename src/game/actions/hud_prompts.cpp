#include "game/actions/hud_prompts.h"

#include <glm/geometric.hpp>

#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/slot.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/guns.h"

namespace mf::game {
namespace {

std::optional<std::string_view> prop_prompt(uint8_t tag) {
    if (tag == 0) return "Hold to break";
    if (tag == 1) return "Click to pick up";
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> action_prompt(const Game& game) {
    const AimRecord& aim = game.aim;
    if (aim.target_kind == 1 && aim.hit_slot) {
        const uint16_t k = *aim.hit_slot;
        if (k >= 11 && k <= 14) return "Right click to collect stone";
        if (k <= 1) return "Right click to catch fish";
    }
    if (aim.ground_prop.tag == 1) return "Click to pick up";
    if (const auto p = prop_prompt(aim.cave_prop.tag)) return p;
    if (const auto p = prop_prompt(aim.flora_prop.tag)) return p;
    if (game.avatar.plant_cover >= 0.5f)
        return game.avatar.cover_crouched ? "Hidden in tall grass · crouching"
                                          : "Hidden in tall grass · crouch to vanish";
    return std::nullopt;
}

bool threat_flag(const Game& game) {
    if (game.player.paired_finish) return false;
    for (const HostileCreature& b : game.creatures.hostiles)
        if (b.engaged == 1 && b.health > 0) return true;
    const glm::vec3 at = game.player.position;
    for (const Creature& c : game.creatures.creatures) {
        if (c.health == 0 || !c.engaged) continue;
        const glm::vec3 d = c.position - at;
        if (glm::dot(d, d) < 900.0f) return true;
    }
    return false;
}

std::optional<std::string_view> held_weapon_hint(const Game& game) {
    if (const GunSpec* gun = held_gun(game.player, held_item(game.items, game.player.mode)))
        return gun->modes.size() >= 2
                   ? "Right click to fire · Hold left click to aim · R to reload · B to switch fire mode"
                   : "Right click to fire · Hold left click to aim · R to reload";
    const Slot held = held_item(game.items, game.player.mode);
    if (held >= kFirstEnergy && held <= kLastEnergy) return "Right click to fire · Hold left click to aim";
    return std::nullopt;
}

}  // namespace mf::game
