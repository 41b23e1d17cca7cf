#pragma once
// The cosmetics scene: every wearable catalogue item worn alone on short simulated walks, to see
// that it shows; then a whole outfit (the pet following, the trail sampling) and the worn emote.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cosmetics/parts.h"
#include "cosmetics/worn.h"
#include "models/posed_part.h"

namespace mf::game {
struct Game;
}

namespace mf::probe {

struct ProbeContext;

// What the cosmetics keep between frames, as the scene reads it.
struct CosmeticsReading {
    bool pet_shown = false;
    glm::vec3 pet_position{0.0f};
    uint64_t trail_samples = 0;
};

// Supplied by the shell, which draws the avatar with its cosmetics and owns what its trail and pet
// keep between frames.
struct CosmeticsHooks {
    // Appends the avatar of `game` posed as `avatar` says (time, place, velocity, yaw, on the
    // ground), with its worn skin, hat, back item and aura; with a camera, then its trail and pet.
    std::function<void(const game::Game& game, const cosmetics::AvatarSample& avatar, const glm::vec3* camera,
                       std::vector<models::PosedPart>& parts)>
        pose;
    std::function<CosmeticsReading()> reading;
};

// The scene's camera, from the avatar's position.
inline constexpr glm::vec3 kCosmeticsCameraOffset{0.0f, 2.2f, 4.5f};
inline constexpr std::string_view kDefaultOutfit =
    "skin_fox_knight,hat_wizard,trail_rainbow,back_dragon_wings,pet_baby_dragon,aura_starlight,emote_wave";

struct PreviewResult {
    cosmetics::CosmeticPartCounts counts;
    uint64_t instances = 0;  // of the last frame
    bool finite = true;
};

// Walks the avatar at 4 m/s along +x for ⌊seconds · 30⌋ frames of 1/30 s, drawing it with its
// cosmetics, its trail and its pet each frame; the avatar record is advanced in place.
PreviewResult step_cosmetic_preview(const CosmeticsHooks& hooks, const game::Game& game,
                                    const glm::vec3& offset, cosmetics::AvatarSample& avatar, float seconds,
                                    std::vector<models::PosedPart>& parts);

// The translations of the first `count` parts, in order.
std::vector<glm::vec3> first_instance_positions(const std::vector<models::PosedPart>& parts, size_t count);

// The outfit of a comma-separated id list: each trimmed piece naming a catalogue item of a worn
// slot takes that slot (a later one wins); anything else is skipped.
cosmetics::Equipped outfit_from_text(std::string_view text);

// The outfit text: `TOVALIN_COSMETICS` when it is set to valid UTF-8, else the default.
std::string outfit_text();

// Runs the scene on the avatar of `game` starting from `avatar`, dressing it through `worn` (the set
// the hooks draw), which is restored after.
Result<base::json::Value> run_cosmetics_probe(const CosmeticsHooks& hooks, const game::Game& game,
                                              cosmetics::Equipped& worn,
                                              const cosmetics::AvatarSample& avatar, std::string_view outfit);

// The scene row: the report, and shots of the outfit from behind and from the front.
Result<base::json::Value> cosmetics_scene(ProbeContext& ctx);

}  // namespace mf::probe
