#pragma once
// The worn emote played on the avatar: started by a request (the chat command, the emote key), it
// blends its clip into the body pose while the player stands still on the ground.
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "game/avatar/figure/pose_memory.h"
#include "models/animated.h"

namespace mf::cosmetics {
struct Equipped;
}

namespace mf::game {

struct AvatarState;

// Asks `playing` for the emote worn in `worn`; with none worn nothing is left asked. True when asked.
bool ask_worn_emote(PlayingEmote& playing, const cosmetics::Equipped& worn);

// What the emote reads of the avatar at a pose build.
struct EmoteSample {
    float clock = 0.0f;  // animation seconds
    glm::vec3 velocity{0.0f};
    bool on_ground = true;
};

// Takes the emote asked for (starting it from the beginning), ends the playing
// emote when its loops are over, its clip is missing, or 0.15 s after its start the avatar moves
// faster than 0.6 m/s or leaves the ground; otherwise blends the clip into `pose` (0.2 s in,
// 0.25 s out). `playing` is the emote under way, kept from pose to pose.
void play_equipped_emote(const EmoteSample& sample, PlayingEmote& playing, const models::Model& model,
                         models::Pose& pose);
// The weight the emote's clip has `elapsed` seconds into `total` seconds of play.
float emote_blend_weight(float elapsed, float total);
// The clip of the avatar's playing emote, or none.
std::optional<std::string> current_emote_clip(const AvatarState& avatar);

}  // namespace mf::game
