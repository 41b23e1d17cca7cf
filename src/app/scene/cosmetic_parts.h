#pragma once
// What the worn cosmetics add to the posed avatar: the body (the avatar's own or the worn skin's
// model bent onto its skeleton), the hat and back item on their bones, the aura's glyphs, and,
// once a frame, the trail behind it and the pet that follows it.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/scene/cosmetics_state.h"
#include "cosmetics/parts.h"
#include "models/animated.h"
#include "models/posed_part.h"

namespace mf::game {
struct Game;
}
namespace mf::cosmetics {
struct Equipped;
}
namespace mf::probe {
struct CosmeticsHooks;
}

namespace mf::app {

// How a skin model follows the avatar's skeleton: per skin bone, the base bone that drives it (−1:
// it follows its own parent in the skin model), its fixed offset from that bone's rest transform,
// and whether it is left undrawn.
struct SkinRig {
    const models::Model* skin = nullptr;
    std::vector<int32_t> base_index;
    std::vector<glm::mat4> offset;
    std::vector<uint8_t> hidden;
};

// A bone with the name of a base bone follows it; an unmatched root follows the base's first bone;
// any other bone keeps its rest relation to its own parent. Bones named in `hidden` are not drawn.
SkinRig build_skin_rig(const models::Model& base, const models::Model& skin,
                       std::span<const std::string> hidden);

// The rig of a skin look's model on `base`, built once per thread and model name; none when no
// animated model has that name (remembered too, so the list is searched once).
std::shared_ptr<const SkinRig> skin_rig_for(const cosmetics::SkinLook& look, const models::Model& base);
// How many times this thread searched the model list for a skin model.
uint64_t skin_model_searches();

// The world transform of every skin bone from the base bones' posed transforms.
std::vector<glm::mat4> skin_bone_transforms(const SkinRig& rig, std::span<const glm::mat4> base_bones);

// The avatar's body as its caller appended it: `count` parts from `first`, posed from `bones` of
// `model`.
struct AvatarBody {
    const models::Model* model = nullptr;
    std::span<const glm::mat4> bones;
    size_t first = 0;
    size_t count = 0;
};

// With a skin worn in `worn` (and its model known) the body's parts are replaced by the skin's, in the
// body's tint; then the worn "chapeau" and "dos" items are appended on their bones and the worn
// aura's glyphs around the avatar, facing this frame's camera. Each slot's count of parts goes to
// this thread's `CosmeticPartCounts`; a slot with no item, another kind of look or a bone the model
// lacks (or whose bone has no shape) draws nothing.
void build_cosmetic_parts(const cosmetics::Equipped& worn, const cosmetics::AvatarSample& sample,
                          const AvatarBody& body, std::vector<models::PosedPart>& parts);

// Once a frame: keeps the camera the glyphs face, samples the avatar into the trail and appends
// the worn trail's boxes, moves the worn pet after the avatar and appends it with its sparkles.
// The trail is emptied while none is worn and the pet reset while none is worn.
void update_trail_and_pet(const cosmetics::Equipped& worn, CosmeticsState& state, const glm::vec3& camera,
                          const cosmetics::AvatarSample& sample, std::vector<models::PosedPart>& parts);

// The cosmetics scene's drawing: the avatar of a game posed at a given time, place and speed with
// the cosmetics of `worn` (and, given a camera, its trail and pet in `state`), and what `state`
// keeps. The hooks refer to `worn` and `state`, which must outlive them.
probe::CosmeticsHooks probe_cosmetics_hooks(const cosmetics::Equipped& worn, CosmeticsState& state);

}  // namespace mf::app
