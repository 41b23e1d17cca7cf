#include "game/game.h"

namespace mf::game {

void push_chat_line(Game& game, std::string line) {
    if (game.chat.size() >= kMaxChat) game.chat.erase(game.chat.begin());
    game.chat.push_back(std::move(line));
}

void push_sound_at(Game& game, std::string_view name, glm::vec3 position, float volume, float pitch) {
    queue_sound_at(game.sounds, name, position, volume, pitch);
}

void push_sound(Game& game, std::string_view name) {
    queue_sound(game.sounds, name);
}

}  // namespace mf::game
