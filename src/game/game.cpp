#include "game/game.h"

#include <algorithm>
#include <cmath>

namespace mf::game {

void push_chat_line(Game& game, std::string line) {
    if (game.chat.size() >= kMaxChat) game.chat.erase(game.chat.begin());
    game.chat.push_back(std::move(line));
}

namespace {

float clamp_volume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 0.0f;
}

float clamp_pitch(float p) {
    return std::isfinite(p) ? std::clamp(p, 0.45f, 2.4f) : 1.0f;
}

}  // namespace

void push_sound_at(Game& game, std::string_view name, glm::vec3 position, float volume, float pitch) {
    if (!sound_room(game)) return;
    game.sounds.push_back({1, position, std::string(name), clamp_volume(volume), clamp_pitch(pitch)});
}

void push_sound(Game& game, std::string_view name) {
    if (!sound_room(game)) return;
    game.sounds.push_back({0, glm::vec3(0.0f), std::string(name), 0.63f, 1.0f});
}

}  // namespace mf::game
