#pragma once
// The core's records that the systems' functions take by reference, for the many headers that need
// nothing else of them: the player, the tick's events, the frame's input and the aim.
namespace mf::game {
struct AimRecord;
struct Events;
struct FrameInput;
struct Player;
}  // namespace mf::game
