#pragma once
// The spacecraft's part of the saved player record: rockets (the one piloted saved in flight),
// crafts, the berth aboard one and the cells where crafts were placed.
#include <cstdint>

namespace mf::game {

struct RestoreContext;
struct SpacecraftState;
enum class RestoreStage : uint8_t;
namespace saved {
struct GameSave;
}

void save_spacecraft(const SpacecraftState& spacecraft, saved::GameSave& out);
// Takes the spacecraft's part back (Objects): the crafts whose place and turn are numbers, and the
// craft cells. Where each saved craft went goes into `context.crafts_kept`.
void restore_spacecraft(SpacecraftState& spacecraft, RestoreStage stage, RestoreContext& context,
                        const saved::GameSave& save);
// Takes back the rockets at finite places: the first saved in flight is piloted again while the
// player lives (`alive`); none stays in flight.
void restore_rockets(SpacecraftState& spacecraft, const saved::GameSave& save, bool alive);

}  // namespace mf::game
