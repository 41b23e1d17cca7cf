#pragma once
// The rows of the tick table. Each system lists its own stages (a mark and a step) in its assembly
// file; the tick puts them in the one order of the stages across systems.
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
    std::string_view mark;  // closes the stage for the diagnostics and `--trace`
    StageStep step;
    std::string_view owner = {};  // who builds a stage, or the part of it, still to come
};

// A row without a step keeps its stage's place and mark in the order, and must name who runs it.
constexpr StageStep kNotBuilt = nullptr;

// Each system's rows, named by its line of the table of systems (game/game_states.h).
#define MF_GAME_SYSTEM_ROWS(State, field, rows) std::span<const TickRow> rows();
#define MF_GAME_ROWS(rows) std::span<const TickRow> rows();
MF_GAME_SYSTEMS(MF_GAME_SYSTEM_ROWS, MF_GAME_ROWS)
#undef MF_GAME_ROWS
#undef MF_GAME_SYSTEM_ROWS

// The marks of a full tick in their order, and every system's rows.
std::span<const std::string_view> tick_order();
std::vector<std::span<const TickRow>> system_rows();

// The table of `order`: for each mark the one row of `systems` that carries it. Fails on a mark no
// row carries, a mark the order lists twice or two rows carry, a row whose mark the order does not
// list, and a row without a step that names no owner.
Result<std::vector<TickRow>> tick_table(std::span<const std::string_view> order,
                                        std::span<const std::span<const TickRow>> systems);

}  // namespace mf::game
