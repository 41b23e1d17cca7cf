#include "game/probes/mining_audit.h"

#include <algorithm>
#include <string>

#include "game/actions/aim.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/new_game.h"
#include "game/snapshot.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;

constexpr world::BlockPos kFace{0, 77, -2};

struct Tool {
    const char* key;
    Slot item;  // kEmptyHand for the bare hand
};

struct Material {
    const char* key;
    Block block;
    std::vector<Tool> tools;
};

const std::vector<Material>& materials() {
    static const std::vector<Material> rows{
        {"fieldstone",
         Block::Stone,
         {{"hand", kEmptyHand}, {"pickaxe", item::Pickaxe}, {"hammer", item::Warhammer}}},
        {"log", Block::Log, {{"hand", kEmptyHand}, {"hatchet", item::Hatchet}}},
        {"soil", Block::Dirt, {{"hand", kEmptyHand}, {"shovel", item::Shovel}}},
        {"glass", Block::Glass, {{"hand", kEmptyHand}}},
    };
    return rows;
}

void build_stage(world::World& world) {
    for (int32_t x = -2; x <= 2; ++x)
        for (int32_t z = -5; z <= 2; ++z) {
            world::set_block_by_game(world, {x, 75, z}, Block::Stone);
            for (int32_t y = 76; y <= 80; ++y)
                world::set_block_by_game(world, {x, y, z}, Block::Air);
        }
}

Game audit_game(world::World& world, Block block, Slot tool, bool dreamer) {
    world::set_block_by_game(world, kFace, block);
    Game game = new_game(world, true);
    game.player.mode = dreamer ? GameMode::Dreamer : GameMode::Normal;
    game.creatures.hostiles.clear();
    game.creatures.creatures.clear();
    game.player.position = game.player.prev_position = {0.5f, 76.001f, 0.9f};
    game.player.velocity = glm::vec3(0.0f);
    game.player.grounded = 1;
    game.player.yaw = game.player.pitch = game.player.body_yaw = 0.0f;
    game.items.selected = 0;
    set_pack_slot(game.items, game.player.mode, 0, tool, tool == kEmptyHand ? 0 : 1);
    update_aim(game, world);
    return game;
}

void tick(Game& game, world::World& world, bool holding) {
    FrameInput input;
    if (holding) {
        input.mine_held = 1;
        input.attack_held = 1;
    }
    game_tick(game, world, input);
}

float progress(const Game& game) {
    const Mining& m = game.hands.mining;
    return m.needed > 0.0f ? std::clamp(m.elapsed / m.needed, 0.0f, 1.0f) : 0.0f;
}

bool active_on_face(const Game& game) {
    return game.hands.mining.item != kEmptyCell &&
           game.hands.mining.cell == std::array<int32_t, 3>{kFace.x, kFace.y, kFace.z};
}

std::string name_of(Block b) {
    return std::string(world::block_name(b));
}

Result<uint32_t> audit_block_break(world::World& world, Block block, Slot tool, bool dreamer) {
    const Slot item = item_for_block(block);
    Game game = audit_game(world, block, tool, dreamer);
    const uint32_t before = pack_stock(game.items, game.player.mode, item);
    float p_prev = 0.0f;
    for (uint32_t t = 1; t <= 480; ++t) {
        tick(game, world, true);
        if (world::block_at(world, kFace) == Block::Air) {
            if (!dreamer && (pack_stock(game.items, game.player.mode, item) != before ||
                             game.hands.loose_blocks.size() != 1))
                return fail("The broken block did not drop");
            game.player.position = game.player.prev_position = {0.5f, 76.001f, -0.4f};
            for (int i = 0; i < 60; ++i)
                tick(game, world, false);
            if (!dreamer) {
                if (pack_stock(game.items, game.player.mode, item) != before + 1 ||
                    !game.hands.loose_blocks.empty())
                    return fail("Mining result was lost or duplicated");
                if (!(p_prev > 0.8f)) return fail("Block broke before its fracture completed");
            }
            return t;
        }
        if (game.hands.mining.item == kEmptyCell)
            return fail("No contact on tick " + std::to_string(t) + " at " + name_of(block));
        const float p = progress(game);
        if (active_on_face(game) && p_prev < p && p < 1.0f) {
            p_prev = p;
            continue;
        }
        return fail("Invalid fracture progression");
    }
    return fail("Block never broke using " + std::string(slot_name(tool)) + " on " + name_of(block));
}

Result<void> check(bool ok, std::string_view condition) {
    if (ok) return {};
    return fail("Condition failed: `" + std::string(condition) + "`");
}

Result<void> check_count(uint64_t measured, uint64_t expected, std::string_view condition) {
    if (measured == expected) return {};
    return fail("Condition failed: `" + std::string(condition) + "` (" + std::to_string(measured) + " vs " +
                std::to_string(expected) + ")");
}

}  // namespace

Result<base::json::Value> run_mining_audit() {
    world::World world =
        world::World::create(66, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    build_stage(world);

    base::json::Value::Object timings;
    for (const Material& m : materials()) {
        base::json::Value::Object row;
        for (const Tool& tool : m.tools) {
            auto ticks = audit_block_break(world, m.block, tool.item, false);
            if (!ticks) return std::unexpected(ticks.error());
            row[tool.key] = base::json::Value::Object{{"ticks", base::json::Value(*ticks)},
                                                      {"seconds", base::json::Value(*ticks / 60.0)}};
        }
        timings[m.key] = std::move(row);
    }

    auto dreamer = audit_block_break(world, Block::Stone, kEmptyHand, true);
    if (!dreamer) return std::unexpected(dreamer.error());
    if (auto r = check_count(*dreamer, 1, "dreamer_ticks == 1"); !r) return std::unexpected(r.error());

    const auto all = [](std::initializer_list<Result<void>> checks) -> Result<void> {
        for (const Result<void>& r : checks)
            if (!r) return r;
        return {};
    };
    constexpr std::string_view kIdleAndWhole = "mining.is_idle() && block_at(FACE) == Stone";
    Game game = audit_game(world, Block::Stone, kEmptyHand, false);
    for (int i = 0; i < 60; ++i)
        tick(game, world, true);
    Result<void> r =
        check(active_on_face(game) && progress(game) > 0.24f, "mining.is_active() && progress > 0.24");
    if (r) {
        tick(game, world, false);
        r = check(game.hands.mining.item == kEmptyCell && world::block_at(world, kFace) == Block::Stone,
                  kIdleAndWhole);
    }
    if (r) {
        tick(game, world, true);
        r = check(active_on_face(game) && progress(game) < 0.01f, "mining.is_active() && progress < 0.01");
    }
    if (r) {
        for (int i = 0; i < 16; ++i)
            tick(game, world, true);
        set_pack_slot(game.items, game.player.mode, 0, item::Pickaxe, 1);
        game.items.selected = 0;
        tick(game, world, true);
        r = check(active_on_face(game) && progress(game) < 0.03f, "mining.is_active() && progress < 0.03");
    }
    if (r) {
        // Turning the view from outside the tick re-aims, as placing the player does.
        game.player.pitch = 1.35f;
        update_aim(game, world);
        tick(game, world, true);
        r = check(game.hands.mining.item == kEmptyCell && world::block_at(world, kFace) == Block::Stone,
                  kIdleAndWhole);
        game.player.pitch = 0.0f;
        update_aim(game, world);
    }
    if (r) {
        for (uint32_t s = 0; s < kPackSlots; ++s)
            set_pack_slot(game.items, game.player.mode, s, item::Planks, 64);
        for (int i = 0; i < 235; ++i)
            tick(game, world, true);
        r = all({check(world::block_at(world, kFace) == Block::Air, "block_at(FACE) == Air"),
                 check_count(game.hands.loose_blocks.size(), 1, "loose_blocks.len() == 1")});
    }
    if (r) {
        const base::json::Value value = saved::game_save_to_value(snapshot_player(game));
        auto restored = saved::game_save_from_value(value);
        if (!restored) return std::unexpected(restored.error());
        restore_game(game, *restored, world);
        r = check_count(game.hands.loose_blocks.size(), 1,
                        "loose_blocks.len() == 1 after the save round trip");
    }
    if (r) {
        game.player.position = game.player.prev_position = {0.5f, 76.001f, -1.0f};
        set_pack_slot(game.items, game.player.mode, 9, 0, 0);
        for (int i = 0; i < 30; ++i)
            tick(game, world, false);
        r = check(
            game.hands.loose_blocks.empty() && pack_stock(game.items, game.player.mode, item::Stone) == 1,
            "loose_blocks.is_empty() && stock(Stone) == 1");
    }
    if (!r) return std::unexpected(r.error());

    return base::json::Value(base::json::Value::Object{
        {"timings", base::json::Value(std::move(timings))},
        {"dreamer_ticks", base::json::Value(*dreamer)},
        {"release_resets", base::json::Value(true)},
        {"tool_change_resets", base::json::Value(true)},
        {"lost_target_resets", base::json::Value(true)},
        {"overflow_survives_save_and_pickup", base::json::Value(true)},
    });
}

}  // namespace mf::game
