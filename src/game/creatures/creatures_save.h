#pragma once
// The creatures' part of the saved player record: the bodies lying about, the beasts defeated and
// the wild creatures gathered. Living beasts and creatures are not saved.
#include <cstdint>

namespace mf::game {

struct CreaturesState;
struct RestoreContext;
enum class RestoreStage : uint8_t;
namespace saved {
struct GameSave;
}

void save_creatures(const CreaturesState& creatures, saved::GameSave& out);
// Takes the creatures' part back. Position: the bodies that restore soundly (awake, their joints
// prepared, the next body id past theirs), the defeated and the gathered; no beast or creature
// lives until the Populate stage places the beasts about the player's place (now, or once the
// awaited chunks come).
void restore_creatures(CreaturesState& creatures, RestoreStage stage, RestoreContext& context,
                       const saved::GameSave& save);

}  // namespace mf::game
