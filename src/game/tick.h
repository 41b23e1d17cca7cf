#pragma once
// The fixed-step game tick: one step of 1/60 s over the Game and the World, in a fixed order of
// named stages, each closed by a section mark.
#include <string_view>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Game;

// Advances the game by one step. The stages work on a copy of `input`; of the caller's record
// only the one-shot presses (keys and the hotbar event) a stage acted on are cleared, so a later
// tick of the same frame does not repeat them. Held keys, the axes and the look are left alone.
void game_tick(Game& game, world::World& world, FrameInput& input);

// Hands every notice the systems posted to the systems that handle its kind, in the order posted,
// and empties the queue. The tick does it before its first stage and as each stage ends; a caller
// that acts on the game outside the tick may do it to see the effect at once.
void hand_notices(Game& game, const world::World& world);

// Hears every section mark of the calling thread's ticks (diagnostics and tests); null stops.
struct MarkListener {
    virtual void on_mark(std::string_view label) = 0;

protected:
    ~MarkListener() = default;
};
void set_mark_listener(MarkListener* listener);

}  // namespace mf::game
