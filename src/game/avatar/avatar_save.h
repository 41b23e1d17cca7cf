#pragma once
// The avatar's part of the saved player record: where the player stands and looks, the body's
// condition and fall, the mode, the camera and the paired finish under way.
namespace mf::game {

struct AvatarState;
struct SnapshotViews;
namespace saved {
struct GameSave;
}

// Writes the avatar's part of the record. The player is saved at the climb's landing spot while
// a climb runs, else at the quicksand's hold point while caught, else at the feet.
void save_avatar(const AvatarState& avatar, const SnapshotViews& views, saved::GameSave& out);

}  // namespace mf::game
