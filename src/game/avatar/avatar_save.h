#pragma once
// The avatar's part of the saved player record: where the player stands and looks, the body's
// condition and fall, the mode, the camera and the paired finish under way.
#include <cstdint>

namespace mf::game {

struct AvatarState;
struct RestoreContext;
struct SnapshotViews;
enum class RestoreStage : uint8_t;
namespace saved {
struct GameSave;
}

// Writes the avatar's part of the record. The player is saved at the climb's landing spot while
// a climb runs, else at the quicksand's hold point while caught, else at the feet.
void save_avatar(const AvatarState& avatar, const SnapshotViews& views, saved::GameSave& out);
// Takes the avatar's part back. Position: the saved place when it is a real place in the world
// and the body fits there, else a free spot. State: the turn wrapped into [0, 2π), the pitch,
// health and stamina clamped (a value not a number replaced), the fall pose, a fallen player's
// fall (checked, or a fresh one facing the body), the mode, the camera, flight only for a Dreamer,
// and a paired finish only within what a finish can reach. WaterGround: whether the player is in
// water and on the ground, once the area around is known.
void restore_avatar(AvatarState& avatar, RestoreStage stage, RestoreContext& context,
                    const saved::GameSave& save);

}  // namespace mf::game
