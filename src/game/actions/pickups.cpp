#include "game/actions/pickups.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "game/actions/actions_state.h"
#include "game/actions/blows/swings.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/actions/mining/prop_breaking.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/actions/pack_access.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "world/biomes/ground_props.h"
#include "world/seeds/world_kind.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<LootEntry, 2> kRirarodDrops{{{1.0f, 1, 2, item::Moss}, {0.4f, 1, 1, item::Twig}}};
constexpr std::array<LootEntry, 3> kThornhoundDrops{
    {{0.7f, 1, 1, item::Fur}, {0.6f, 1, 1, item::RawVenison}, {0.5f, 0, 1, item::Bone}}};

// The item of a catch kind, none for the sea creatures and tools (2..10).
Slot catch_pickup_item(uint16_t kind) {
    switch (kind) {
        case 0:
        case 1:
            return item::Fish;
        case 11:
            return item::Basalt;
        case 12:
            return item::Granite;
        case 13:
            return item::Marble;
        case 14:
            return item::Stone;
        default:
            return kEmptyCell;
    }
}

}  // namespace

bool interact_in_reach(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                       uint64_t selected, world::World& world) {
    // A ship's helm, a rocket's helm and a craft's controls are taken before these, through the
    // rides' reach.
    if (pick_ground_prop(hands, player, events, aim, pack, selected, world)) return true;
    if (pick_cave_prop(hands, player, events, aim, pack, selected, world)) return true;
    return pick_flora_prop(hands, player, events, aim, pack, selected, world);
}

bool pick_ground_prop(HandsState& hands, Player& player, Events& events, AimRecord& aim, Pockets& pack,
                      uint64_t selected, world::World& world) {
    PropTarget& target = aim.ground_prop;
    if (target.tag != 1) return false;
    const world::BlockPos cell{target.cell[0], target.cell[1], target.cell[2]};
    const auto prop = world::ground_prop_at(world, cell);
    if (!prop) return false;
    const std::vector<Stack> loot = ground_prop_loot(prop->kind);
    const bool normal = player.mode == GameMode::Normal;
    if (normal) {
        Pockets trial = pack;
        for (const Stack& s : loot) {
            if (add_to_pack(trial, s.item, s.amount, 0, kPackSlots) != 0) {
                push_chat_line(events, translate_key("chat.inventory.full"));
                return true;
            }
        }
    }
    hands.prop_hit.active = 0;
    world::strike_ground_prop(world, {});
    const auto taken = world::take_ground_prop(world, cell);
    if (!taken) return false;
    target.tag = 2;
    if (normal)
        for (const Stack& s : loot)
            give_all_to_pack(pack, s.item, s.amount);
    const float top =
        taken->kind < world::kGroundPropKinds ? world::ground_prop_sizes()[taken->kind].top : 0.0f;
    const float h = std::min(0.5f * taken->scale * (top > 0.0f && top < 1e6f ? top : 0.5f), 0.4f);
    push_sound_at(events, "pickup", glm::vec3(taken->position[0], taken->position[1] + h, taken->position[2]),
                  0.62f, 1.05f);
    std::string list;
    for (const std::string& line : item_count_lines(loot)) {
        if (!list.empty()) list += ", ";
        list += line;
    }
    push_chat_line(events, fill_key("chat.pickup.picked_up", {{"list", list}}));
    hand_swing(hands, player, events, held_item_of(pack, selected));
    return true;
}

std::optional<Slot> catch_to_collect(const AimRecord& aim, const Player& player, const Pockets& pack,
                                     Events& events) {
    if (aim.target_kind != 1 || !aim.hit_slot || *aim.hit_slot > 14) return std::nullopt;
    const Slot item = catch_pickup_item(*aim.hit_slot);
    if (item == kEmptyCell) return std::nullopt;
    if (player.mode == GameMode::Normal && !pack_takes_all(pack, item, 1)) {
        push_chat_line(events, translate_key("chat.inventory_full"));
        return std::nullopt;
    }
    return item;
}

void collect_catch(HandsState& hands, Player& player, Events& events, Pockets& pack, uint64_t selected,
                   uint16_t kind, Slot item, glm::vec3 at) {
    push_sound_at(events, kind <= 1 ? "catch_fish" : "pickup", at, 0.65f, 1.0f);
    if (player.mode == GameMode::Normal) give_all_to_pack(pack, item, 1);
    push_chat_line(events, fill_key("chat.collected", {{"item", translated_item_name(item)}}));
    hand_swing(hands, player, events, held_item_of(pack, selected));
}

void reward_defeat(HandsState& hands, Events& events, Pockets& pack, GameMode mode, uint64_t beast_id,
                   CreatureKind kind, std::optional<glm::vec3> beast_at) {
    if (hands.kills < std::numeric_limits<uint32_t>::max()) ++hands.kills;
    const std::string gain =
        give_all_to_pack(pack, item::Berries, 1)
            ? fill_key("chat.loot.gain", {{"n", "1"}, {"item", translated_item_name(item::Berries)}})
            : translate_key("chat.inventory_full_short");
    const bool rirarod = kind == CreatureKind::Rirarod;
    std::string name = translate_key(rirarod ? "creatures.rirarod" : "creatures.thornhound");
    if (name == (rirarod ? "creatures.rirarod" : "creatures.thornhound"))
        name = rirarod ? "Rirarod" : "Thornhound";
    push_chat_line(events, fill_key("chat.kill.defeated", {{"name", name}}) + "  \u00b7  " + gain);
    if (mode != GameMode::Normal || !beast_at) return;
    const glm::vec3 at = *beast_at + glm::vec3(0.0f, rirarod ? 1.012f : 0.594f, 0.0f);
    if (rirarod)
        spawn_drops(hands.loose_blocks, at, kRirarodDrops, beast_id, 1.0f);
    else
        spawn_drops(hands.loose_blocks, at, kThornhoundDrops, beast_id, 1.0f);
}

}  // namespace mf::game
