#pragma once
// The scripts of the paired finishing moves as the player's model plays them: clip segments laid
// end to end, the partner's reactions, and the hit, kill and end times; the player's pose at a
// moment of a script, the arm envelope of a finish and the blade point in hand.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "models/animated.h"

namespace mf::models {

struct FinishSegment {
    std::string_view clip;
    float start = 0.0f, end = 0.0f, speed = 1.0f;
};

// Reactions: 0 first hurt, 1 second hurt, 2 death, 3 none.
struct FinishEvent {
    float time = 0.0f;
    uint8_t reaction = 3;
};

struct FinishScript {
    std::vector<FinishSegment> segments;
    std::vector<FinishEvent> events;
    float hit = 0.0f, kill = 0.0f, end = 0.0f;
    float margin = 0.0f;                                            // lunge margin
    float approach_end = 0.0f, approach_start = 0.0f, ramp = 0.0f;  // the lunge's A, B and C
};

// Sequence: 0 Crown, 1 Turning, 2 Cleave, 3 Sidestep, 4 Leap, 5 Pin; panics beyond.
const FinishScript& finish_script(uint8_t sequence);

struct FinishSample {
    FinishSegment segment;
    float clip_time = 0.0f;
    std::optional<FinishSegment> previous;  // during the first 0.08 s of a later segment
    float weight = 1.0f;                    // crossfade from the previous segment
};
FinishSample finisher_segment_at(uint8_t sequence, float t);

// The player's pose at time t of the script.
Pose finisher_pose(uint8_t sequence, float t);
// When the arm starts down, 0.3 s before the script's end.
float finisher_release(uint8_t sequence);
// How far the weapon arm is raised at time t of a finish: up over 0.12 s, down from the release
// to the end.
float finisher_arm_envelope(uint8_t sequence, float t);
// The point at distance r along the blade in the right hand, at time t of the script, relative to
// the player's feet (model space, not turned).
glm::vec3 avatar_anchor_point(uint8_t sequence, float t, float r);

}  // namespace mf::models
