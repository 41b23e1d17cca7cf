#pragma once
// What the figure's last pose chose and the next one starts from, so the body does not jitter
// between frames: the playing emote, the fists' elbow planes and torso lean, the gun hold's torso
// turn. Owned by the avatar's state beside the figure it poses.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>

namespace mf::cosmetics {
struct CatalogueItem;
}

namespace mf::game {

// The worn emote under way: its clip, the animation clock at its start and its loops; and the
// worn emote asked for (the chat command, the emote key), started at the next pose.
struct PlayingEmote {
    const cosmetics::CatalogueItem* asked = nullptr;
    std::optional<std::string> clip;
    float start = 0.0f;
    uint32_t loops = 1;
};

// The elbow plane chosen last time for a side and the arm's depth in the trunk with it.
struct ElbowMemo {
    uint32_t present = 0;
    uint8_t step = 0;  // 0..23, 15° apart about the shoulder-to-target line; 0 the request's pole
    float depth = 0.0f;
};

// The raised fists' last fit: each side's elbow plane and the torso's lean.
struct FistsMemory {
    std::array<ElbowMemo, 2> memos{};
    glm::vec3 lean{0.0f};
};

// The torso turn (yaw, pitch, roll) the last gun pose chose, and whether it has one.
struct ClearanceMemory {
    bool has_offsets = false;
    glm::vec3 offsets{0.0f};
    float cost = 0.0f;
};

struct PoseMemory {
    PlayingEmote emote;
    FistsMemory fists;
    ClearanceMemory gun;
};

}  // namespace mf::game
