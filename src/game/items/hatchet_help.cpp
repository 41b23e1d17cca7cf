#include "game/items/hatchet_help.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/num.h"
#include "game/core/events.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "world/biomes/ground_props.h"
#include "world/core/block.h"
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

bool holds_hatchet(const Pockets& pack) {
    return pack_count(pack, item::Hatchet) > 0;
}

bool same_needs(const std::array<AxeNeed, 2>& a, const std::array<AxeNeed, 2>& b) {
    return a == b;
}

}  // namespace

AxeHelp axe_help_needs(const Pockets& pack, GameMode mode) {
    const uint16_t stones = pack_count(pack, item::Stone);
    const uint16_t planks = pack_count(pack, item::Planks);
    const uint32_t logs = uint32_t(pack_count(pack, item::Log)) + pack_count(pack, item::Timber) +
                          pack_count(pack, item::Birch);
    AxeHelp help;
    if (stones < 2) help.needs[0] = {item::Stone, uint16_t(2 - stones), kStoneHint};
    const bool wood = planks >= 2 || logs > 0;
    if (!wood) help.needs[1] = {item::Log, 1, kWoodHint};
    help.can_craft = mode == GameMode::Dreamer || (stones >= 2 && wood);
    return help;
}

void open_axe_help(std::optional<AxeHelp>& help, float& reopen, const Pockets& pack, GameMode mode,
                   Events& events, float clock) {
    if (help || clock < reopen) return;
    if (holds_hatchet(pack)) {
        reopen = clock + kAxeHelpReopenSeconds;
        push_chat_line(events, translate_key("chat.axe.take_hatchet"));
        return;
    }
    push_sound(events, "ui_open");
    help = axe_help_needs(pack, mode);
    if (!help->can_craft) push_chat_line(events, translate_key("chat.axe.need_hatchet"));
}

void track_axe_help(std::optional<AxeHelp>& open, const Pockets& pack, GameMode mode, glm::vec3 position,
                    Events& events, const world::World& world, bool announce) {
    if (!open) return;
    if (holds_hatchet(pack)) {
        open.reset();
        return;
    }
    AxeHelp& help = *open;
    const AxeHelp now = axe_help_needs(pack, mode);
    const bool became_craftable = now.can_craft && !help.can_craft;
    help.refresh -= kTick;
    if (!same_needs(now.needs, help.needs) || !(help.refresh > 0.0f)) {
        help.refresh = 0.5f;
        help.needs = now.needs;
        help.marked.clear();
        if (!now.can_craft)
            for (const world::GroundPropRecord& r :
                 collect_in_radius(world, position, kAxeHelpMarkRadius, help.needs)) {
                if (help.marked.size() == kAxeHelpMarkedMax) break;
                help.marked.push_back({r.cell.x, r.cell.y, r.cell.z});
            }
    }
    help.can_craft = now.can_craft;
    help.marked_count = uint16_t(help.marked.size());
    if (became_craftable && announce) {
        push_sound(events, "ui_open");
        push_chat_line(events, translate_key("chat.axe.can_craft"));
    }
}

HatchetObjective hatchet_objective_of(const Pockets& pack, GameMode mode) {
    const AxeHelp now = axe_help_needs(pack, mode);
    HatchetObjective o;
    o.goals = now.needs;
    o.can_craft = now.can_craft;
    return o;
}

void advance_hatchet_objective(HatchetObjective& objective,
                               std::optional<std::vector<HatchetTarget>>& targets, float& refresh,
                               const Pockets& pack, GameMode mode, glm::vec3 position, Events& events,
                               const world::World& world) {
    if (!targets) return;
    if (holds_hatchet(pack)) {
        targets.reset();
        objective = {};
        return;
    }
    const AxeHelp now = axe_help_needs(pack, mode);
    const bool became_craftable = now.can_craft && !objective.can_craft;
    refresh -= kTick;
    if (!same_needs(now.needs, objective.goals) || !(refresh > 0.0f)) {
        refresh = 0.5f;
        targets->clear();
        if (!now.can_craft)
            for (const world::GroundPropRecord& r :
                 collect_in_radius(world, position, kAxeHelpMarkRadius, now.needs)) {
                if (targets->size() == kAxeHelpMarkedMax) break;
                targets->push_back({{r.cell.x, r.cell.y, r.cell.z}, r.position, r.kind});
            }
    }
    objective.goals = now.needs;
    objective.target_count = uint16_t(targets->size());
    objective.can_craft = now.can_craft;
    if (became_craftable) {
        push_sound(events, "ui_open");
        push_chat_line(events, translate_key("chat.axe.can_craft"));
    }
}

void close_panel(std::optional<AxeHelp>& help, float& reopen, Events& events, float clock) {
    if (!help) return;
    help.reset();
    reopen = clock + kAxeHelpReopenSeconds;
    push_sound(events, "ui_close");
}

std::vector<world::GroundPropRecord> collect_in_radius(const world::World& world, glm::vec3 centre,
                                                       float radius, const std::array<AxeNeed, 2>& needs) {
    std::vector<world::GroundPropRecord> found;
    for (world::GroundPropRecord& r :
         world::ground_props_within(world, {centre.x, centre.y, centre.z}, radius)) {
        const auto need = prop_need(r.kind);
        if (!need || needs[*need].item == AxeNeed{}.item) continue;
        // A prop whose base lies inside a solid block is buried: nothing a player can reach.
        const uint8_t base = world::world_cell_block(
            world, {base::floor_to<int32_t>(r.position[0]), base::floor_to<int32_t>(r.position[1] + 0.1f),
                    base::floor_to<int32_t>(r.position[2])});
        if (base != world::kNotLoaded && world::is_solid(static_cast<world::Block>(base))) continue;
        found.push_back(std::move(r));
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

void HatchetGuideInUse::step(glm::vec3 position, Events& events, const world::World& world) {
    const Pockets& pack = pack_in_use(items, mode);
    advance_hatchet_objective(items.hatchet_objective, items.hatchet_targets, items.hatchet_refresh, pack,
                              mode, position, events, world);
    // While the objective is open it gives the craftable notice; the axe help stays quiet.
    track_axe_help(items.axe_help, pack, mode, position, events, world, !items.hatchet_targets);
}

void HatchetGuideInUse::open_axe_help(Events& events, float clock) {
    game::open_axe_help(items.axe_help, items.axe_help_reopen, pack_in_use(items, mode), mode, events, clock);
}

}  // namespace mf::game
