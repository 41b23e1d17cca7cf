#pragma once
// The rows of the tick table. Each system lists its own stages: a mark, the mark of the stage it
// follows, and a step. The tick builds the one order of the stages across systems from them.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "game/game_states.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// What the tick does after a stage's mark.
enum class Flow : uint8_t {
    Next,       // the next stage
    End,        // the tick ends
    SkipToAim,  // straight to `update_aim`, past `populate` and `actions`
};

using StageStep = Flow (*)(Game&, world::World&, FrameInput&);

struct TickRow {
    std::string_view mark;   // closes the stage for the diagnostics and `--trace`
    std::string_view after;  // the mark of the stage this one follows; empty for the tick's first
    StageStep step;
    std::string_view owner = {};   // who builds a stage, or the part of it, still to come
    std::string_view before = {};  // a stage this one comes before, to slot in between two others
};

// A row without a step keeps its stage's place and mark in the order, and must name who runs it.
constexpr StageStep kNotBuilt = nullptr;

// Each system's rows, named by its line of the table of systems (game/game_states.h).
#define MF_GAME_SYSTEM_ROWS(State, field, rows) std::span<const TickRow> rows();
#define MF_GAME_ROWS(rows) std::span<const TickRow> rows();
MF_GAME_SYSTEMS(MF_GAME_SYSTEM_ROWS, MF_GAME_ROWS)
#undef MF_GAME_ROWS
#undef MF_GAME_SYSTEM_ROWS

// Every system's rows.
std::vector<std::span<const TickRow>> system_rows();

// The rows of `systems` in the one order their anchors give: each comes after the row it names
// (and before the row it names to come before), and at each place exactly one row may come next.
// Fails on a mark two rows carry, an anchor no row carries, two rows that may both come next, rows
// that wait on each other in a circle, and a row without a step that names no owner.
Result<std::vector<TickRow>> tick_table(std::span<const std::span<const TickRow>> systems);

// The marks of a full tick in their order.
std::vector<std::string_view> tick_order();

}  // namespace mf::game
