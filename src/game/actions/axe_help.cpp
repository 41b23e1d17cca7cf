#include "game/actions/axe_help.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/actions/pack_access.h"
#include "game/actions/swings.h"
#include "game/actions/tree_felling.h"
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/pack.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/records/weapon_catalogue.h"
#include "world/biomes/ground_props.h"
#include "world/gen/tree_layout.h"
#include "world/gen/tree_pose.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::string_view kStoneHint = "Break small stones and pebbles on the ground";
constexpr std::string_view kWoodHint = "Break roots, branches and fallen logs on the ground";

// Which need a ground prop kind gives: 0 stones, 1 wood, none for the soft plants.
std::optional<size_t> prop_need(uint16_t kind) {
    if (kind < 41) {
        switch (kind) {
            case 5:
            case 6:
            case 7:
            case 8:
            case 15:
            case 18:
            case 19:
            case 22:
            case 24:
            case 26:
                return 1;
            case 9:
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 25:
            case 27:
                return std::nullopt;
            default:
                return 0;
        }
    }
    // Surface props count when they yield blocks: rocks and small plants give stones, bushes and
    // logs wood.
    const auto spec = world::surface_prop_spec(kind);
    if (!spec || spec->yield.empty()) return std::nullopt;
    return spec->cover % 2 == 1 ? 0 : 1;
}

bool same_needs(const std::array<AxeNeed, 2>& a, const std::array<AxeNeed, 2>& b) {
    return a == b;
}

}  // namespace

AxeHelp axe_help_needs(const Game& game) {
    const Pockets& pack = pack_in_use(game.items, game.player.mode);
    const uint16_t stones = pack_count(pack, item::Stone);
    const uint16_t planks = pack_count(pack, item::Planks);
    const uint32_t logs = uint32_t(pack_count(pack, item::Log)) + pack_count(pack, item::Timber) +
                          pack_count(pack, item::Birch);
    AxeHelp help;
    if (stones < 2) help.needs[0] = {item::Stone, uint16_t(2 - stones), kStoneHint};
    const bool wood = planks >= 2 || logs > 0;
    if (!wood) help.needs[1] = {item::Log, 1, kWoodHint};
    help.can_craft = game.player.mode == GameMode::Dreamer || (stones >= 2 && wood);
    return help;
}

void strike_tree_without_tool(Game& game, const world::World& world, bool acting) {
    const TreeTarget& aimed = game.aim.tree;
    if (!acting || aimed.flag != 1) return;
    // Felling itself (a felling tool, or any strike in the Dreamer mode) is not this step's.
    if (game.player.mode == GameMode::Dreamer || is_felling_tool(held_item_of(game))) return;
    if (world::tree_felled(world, aimed.id[0], aimed.id[1])) return;
    const glm::vec3 p = game.player.position;
    std::optional<world::PlacedTree> tree;
    for (const world::PlacedTree& t : world::trees_around(world.seed(), p.x, p.z, 12.0f))
        if (t.cell_x == aimed.id[0] && t.cell_z == aimed.id[1]) {
            tree = t;
            break;
        }
    if (!tree) return;

    if (game.hands.melee_swing.item == -1) {
        hand_swing(game.hands, game.player, game.events, held_item_of(game));
        glm::vec2 toward{p.x - tree->x, p.z - tree->z};
        const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
        toward = length > 0.0f && std::isfinite(length) ? toward / length : glm::vec2{0.0f, 1.0f};
        const float rt = world::trunk_half_width(*tree);
        push_sound_at(game.events, "mine_wood",
                      {tree->x + toward.x * rt, tree->y + 1.1f, tree->z + toward.y * rt}, 0.2f, 0.55f);
    }
    open_axe_help(game);
}

void open_axe_help(Game& game) {
    if (game.items.axe_help || game.clock < game.items.axe_help_reopen) return;
    if (pack_has_hatchet(game.items, game.player.mode)) {
        game.items.axe_help_reopen = game.clock + kAxeHelpReopenSeconds;
        push_chat_line(game.events, translate_key("chat.axe.take_hatchet"));
        return;
    }
    push_sound(game.events, "ui_open");
    game.items.axe_help = axe_help_needs(game);
    if (!game.items.axe_help->can_craft) push_chat_line(game.events, translate_key("chat.axe.need_hatchet"));
}

void track_axe_help(Game& game, const world::World& world) {
    if (!game.items.axe_help) return;
    if (pack_has_hatchet(game.items, game.player.mode)) {
        game.items.axe_help.reset();
        return;
    }
    AxeHelp& help = *game.items.axe_help;
    const AxeHelp now = axe_help_needs(game);
    const bool became_craftable = now.can_craft && !help.can_craft;
    help.refresh -= kTick;
    if (!same_needs(now.needs, help.needs) || !(help.refresh > 0.0f)) {
        help.refresh = 0.5f;
        help.needs = now.needs;
        help.marked.clear();
        if (!now.can_craft)
            for (const world::GroundPropRecord& r :
                 collect_in_radius(world, game.player.position, kAxeHelpMarkRadius, help)) {
                if (help.marked.size() == kAxeHelpMarkedMax) break;
                help.marked.push_back({r.cell.x, r.cell.y, r.cell.z});
            }
    }
    help.can_craft = now.can_craft;
    help.marked_count = uint16_t(help.marked.size());
    if (became_craftable) {
        push_sound(game.events, "ui_open");
        push_chat_line(game.events, translate_key("chat.axe.can_craft"));
    }
}

void close_panel(Game& game) {
    if (!game.items.axe_help) return;
    game.items.axe_help.reset();
    game.items.axe_help_reopen = game.clock + kAxeHelpReopenSeconds;
    push_sound(game.events, "ui_close");
}

std::vector<world::GroundPropRecord> collect_in_radius(const world::World& world, glm::vec3 centre,
                                                       float radius, const AxeHelp& help) {
    std::vector<world::GroundPropRecord> found;
    for (world::GroundPropRecord& r :
         world::ground_props_within(world, {centre.x, centre.y, centre.z}, radius)) {
        const auto need = prop_need(r.kind);
        if (need && help.needs[*need].item != kNoItem) found.push_back(std::move(r));
    }
    const auto distance2 = [&](const world::GroundPropRecord& r) {
        const float dx = r.position[0] - centre.x, dy = r.position[1] - centre.y,
                    dz = r.position[2] - centre.z;
        return dx * dx + dy * dy + dz * dz;
    };
    // The list arrives in identity order, so equal distances keep one order on every run.
    std::stable_sort(found.begin(), found.end(),
                     [&](const auto& a, const auto& b) { return distance2(a) < distance2(b); });
    return found;
}

}  // namespace mf::game
