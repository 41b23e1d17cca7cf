#include "game/core/events.h"

#include <cmath>
#include <utility>

#include "world/gen/trees/tree_layout.h"

namespace mf::game {

LeavesFall::LeavesFall() = default;
LeavesFall::LeavesFall(std::vector<world::LeafEmitter> emitters) : emitters(std::move(emitters)) {}
LeavesFall::LeavesFall(const LeavesFall&) = default;
LeavesFall::LeavesFall(LeavesFall&&) noexcept = default;
LeavesFall& LeavesFall::operator=(const LeavesFall&) = default;
LeavesFall& LeavesFall::operator=(LeavesFall&&) noexcept = default;
LeavesFall::~LeavesFall() = default;

void push_chat_line(Events& events, std::string line) {
    if (events.chat.size() >= kMaxChat) events.chat.erase(events.chat.begin());
    events.chat.push_back(std::move(line));
}

void post_notice(Events& events, Notice notice) {
    if (events.notices.size() >= kMaxNotices) events.notices.erase(events.notices.begin());
    events.notices.push_back(std::move(notice));
}

void push_sound_at(Events& events, std::string_view name, glm::vec3 position, float volume, float pitch) {
    queue_sound_at(events.sounds, name, position, volume, pitch);
}

void push_sound_at_hand(Events& events, glm::vec3 feet, float body_yaw, std::string_view name, float volume) {
    const float s = std::sin(body_yaw), c = std::cos(body_yaw);
    push_sound_at(events, name, feet + glm::vec3(0.31f * s + 0.23f * c, 1.02f, -0.31f * c + 0.23f * s),
                  volume, 1.0f);
}

void push_sound(Events& events, std::string_view name) {
    queue_sound(events.sounds, name);
}

void refuse(Events& events, std::string line) {
    push_chat_line(events, std::move(line));
    push_sound(events, "ui_error");
}

}  // namespace mf::game
