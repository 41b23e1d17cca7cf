#include "game/core/events.h"

namespace mf::game {

void push_chat_line(Events& events, std::string line) {
    if (events.chat.size() >= kMaxChat) events.chat.erase(events.chat.begin());
    events.chat.push_back(std::move(line));
}

void push_sound_at(Events& events, std::string_view name, glm::vec3 position, float volume, float pitch) {
    queue_sound_at(events.sounds, name, position, volume, pitch);
}

void push_sound(Events& events, std::string_view name) {
    queue_sound(events.sounds, name);
}

}  // namespace mf::game
