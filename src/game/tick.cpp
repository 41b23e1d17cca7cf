#include "game/tick.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <variant>

#include "base/panic.h"
#include "diag/timing.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/decks.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "world/gen/column/column_cache.h"

namespace mf::game {
namespace {

thread_local MarkListener* mark_listener = nullptr;

using Instant = std::chrono::steady_clock::time_point;

// Closes a section for the diagnostics, with the terrain columns it computed, and for a listener.
void mark_section(Instant& instant, std::string_view label) {
    diag::add_stage_time(instant, label, world::thread_columns());
    instant = std::chrono::steady_clock::now();
    if (mark_listener) mark_listener->on_mark(label);
}

// Every stage of a full tick in its order across the systems; each is closed by its mark.
constexpr std::array<std::string_view, 39> kOrder{
    "move_effects",
    "advance_space",
    "advance_orbit",
    "advance_rockets",
    "advance_loose_blocks",
    "note_recent",
    "advance_furnaces",
    "advance_lamp_sounds",
    "advance_weather",
    "advance_crops",
    "advance_boats",
    "advance_ships",
    "apply_ship_edits",
    "advance_crafts",
    "apply_craft_edits",
    "advance_vehicles",
    "apply_vehicle_impacts",
    "advance_workbenches",
    "advance_fluids",
    "blaze",
    "water_fx",
    "advance_bestiary",
    "sink_beasts",
    "advance_corpses",
    "advance_archery",
    "advance_throw",
    "advance_guns",
    "advance_destruction",
    "advance_energy",
    "advance_gadgets",
    "water_cues",
    "helm_input",
    "craft_input",
    "vehicle_wheel",
    "vehicle_input",
    "player",
    "populate",
    "actions",
    "update_aim",
};

// The systems whose rows make the table, from the table of systems.
#define MF_GAME_SYSTEM_ROWS(State, field, rows) &rows,
#define MF_GAME_ROWS(rows) &rows,
constexpr std::array kSystems{MF_GAME_SYSTEMS(MF_GAME_SYSTEM_ROWS, MF_GAME_ROWS)};
#undef MF_GAME_ROWS
#undef MF_GAME_SYSTEM_ROWS

constexpr size_t index_of(std::string_view mark) {
    for (size_t i = 0; i < kOrder.size(); ++i)
        if (kOrder[i] == mark) return i;
    return kOrder.size();
}

// The player's stages start here; before them the fallen and the finish branches may end the tick.
constexpr size_t kFirstPlayerStage = index_of("helm_input");
constexpr size_t kAimStage = index_of("update_aim");
static_assert(kFirstPlayerStage < kOrder.size() && kAimStage < kOrder.size());

// Built once from the systems' rows; a row that does not fit the order is a broken invariant.
const std::vector<TickRow>& stages() {
    static const std::vector<TickRow> table = [] {
        Result<std::vector<TickRow>> built = tick_table(kOrder, system_rows());
        if (!built) panic("the tick table: " + built.error().message());
        return std::move(*built);
    }();
    return table;
}

// Ends the tick before the player's stages: the fallen player's branch (health exactly 0; anything
// above, or a stray negative, lives on) or a paired finish under way, whose step belongs to the
// finisher code.
bool player_branch_ends(Game& game, world::World& world, FrameInput& input) {
    if (game.player.health == 0.0f) {
        fallen_player(game, world, input);
        return true;
    }
    if (!game.player.paired_finish) return false;
    paired_finish_step(game, world);
    return true;
}

// The one-shot presses the stages spent leave the caller's record too, so a later tick of the same
// frame does not act on them again; held keys, the axes and the look stay as the caller set them.
void spend_presses(FrameInput& caller, const FrameInput& worked) {
    caller.select = worked.select;
    for (auto key :
         {&FrameInput::attack_key, &FrameInput::special_key, &FrameInput::place_key, &FrameInput::use_key,
          &FrameInput::craft_key, &FrameInput::camera_key, &FrameInput::fly_key, &FrameInput::respawn_key,
          &FrameInput::pick_key, &FrameInput::swing_key, &FrameInput::throw_key, &FrameInput::unflip_key,
          &FrameInput::mode_key, &FrameInput::enter_key, &FrameInput::drive_key, &FrameInput::horn_key,
          &FrameInput::lights_key, &FrameInput::toggle_key, &FrameInput::struggle_key})
        caller.*key = worked.*key;
}

}  // namespace

std::span<const std::string_view> tick_order() {
    return kOrder;
}

std::vector<std::span<const TickRow>> system_rows() {
    std::vector<std::span<const TickRow>> lists;
    for (auto rows : kSystems)
        lists.push_back(rows());
    return lists;
}

Result<std::vector<TickRow>> tick_table(std::span<const std::string_view> order,
                                        std::span<const std::span<const TickRow>> systems) {
    std::vector<TickRow> table;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string_view mark = order[i];
        if (std::find(order.begin(), order.begin() + i, mark) != order.begin() + i)
            return fail("the order lists \"" + std::string(mark) + "\" twice");
        const TickRow* found = nullptr;
        for (std::span<const TickRow> rows : systems)
            for (const TickRow& row : rows) {
                if (row.mark != mark) continue;
                if (found) return fail("two rows carry \"" + std::string(mark) + "\"");
                found = &row;
            }
        if (!found) return fail("no row carries \"" + std::string(mark) + "\"");
        if (!found->step && found->owner.empty())
            return fail("\"" + std::string(mark) + "\" has no step and names no owner");
        table.push_back(*found);
    }
    for (std::span<const TickRow> rows : systems)
        for (const TickRow& row : rows)
            if (std::find(order.begin(), order.end(), row.mark) == order.end())
                return fail("the order does not list \"" + std::string(row.mark) + "\"");
    return table;
}

void hand_notices(Game& game) {
    // Who handles each kind of notice: one line a subscriber, in the order they hear it.
    struct Subscribers {
        Game& game;
        void operator()(const DeckAboard& n) const { take_deck_notice(game.avatar, n); }
        void operator()(const LetGo&) const { let_go(game.avatar); }
    };
    // A handler may post in turn; its notices wait for the next handing.
    std::vector<Notice> notices = std::exchange(game.events.notices, {});
    for (const Notice& n : notices)
        std::visit(Subscribers{game}, n);
    notices.clear();
    if (game.events.notices.empty()) game.events.notices = std::move(notices);
}

void set_mark_listener(MarkListener* listener) {
    mark_listener = listener;
}

void game_tick(Game& game, world::World& world, FrameInput& input) {
    const std::vector<TickRow>& table = stages();
    FrameInput worked = input;
    Instant instant = std::chrono::steady_clock::now();
    hand_notices(game);
    for (size_t i = 0; i < table.size(); ++i) {
        if (i == kFirstPlayerStage && player_branch_ends(game, world, worked)) {
            hand_notices(game);
            break;
        }
        const TickRow& stage = table[i];
        const Flow flow = stage.step ? stage.step(game, world, worked) : Flow::Next;
        hand_notices(game);
        mark_section(instant, stage.mark);
        if (flow == Flow::End) break;
        if (flow == Flow::SkipToAim) i = kAimStage - 1;
    }
    spend_presses(input, worked);
}

}  // namespace mf::game
