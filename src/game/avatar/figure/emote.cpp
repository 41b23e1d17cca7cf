#include "game/avatar/figure/emote.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "cosmetics/worn.h"
#include "game/avatar/avatar_state.h"

namespace mf::game {

float emote_blend_weight(float elapsed, float total) {
    const float o = std::clamp(std::min(4.0f * (total - elapsed), elapsed / 0.2f), 0.0f, 1.0f);
    return o * o * (3.0f - 2.0f * o);
}

bool ask_worn_emote(PlayingEmote& playing, const cosmetics::Equipped& worn) {
    playing.asked = cosmetics::worn_look(worn, "emote");
    return playing.asked != nullptr;
}

void play_equipped_emote(const EmoteSample& sample, PlayingEmote& p, const models::Model& model,
                         models::Pose& pose) {
    if (const cosmetics::CatalogueItem* worn = std::exchange(p.asked, nullptr)) {
        if (worn->look == cosmetics::LookKind::Emote) {
            p.clip = std::string(worn->emote.clip);
            p.start = sample.clock;
            p.loops = std::max<uint32_t>(worn->emote.boucles, 1);
        }
    }
    if (!p.clip) return;
    const models::Clip* clip = models::find_clip(model, *p.clip);
    const float e = sample.clock - p.start;
    const float total = clip ? float(p.loops) * clip->length : 0.0f;
    const bool moving =
        std::sqrt(sample.velocity.x * sample.velocity.x + sample.velocity.z * sample.velocity.z) > 0.6f;
    if (!clip || e < 0.0f || e > total || (e > 0.15f && (moving || !sample.on_ground))) {
        p.clip.reset();
        return;
    }
    const models::Pose layer =
        models::sample_clip(model, *clip, std::fmod(e, std::max(clip->length, 0.001f)));
    models::blend_poses(pose, layer, emote_blend_weight(e, total));
}

std::optional<std::string> current_emote_clip(const AvatarState& avatar) {
    return avatar.pose_memory.emote.clip;
}

}  // namespace mf::game
