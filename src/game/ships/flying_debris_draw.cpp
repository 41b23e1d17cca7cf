// The world's flying debris pieces (chips, sparks and shards) drawn for the frame's objects.
#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "game/destruction/effect_boxes.h"
#include "game/records/effects_state.h"
#include "game/ships/ships_draw.h"

namespace mf::game {

namespace {
constexpr uint32_t kGlassShardSurface = 14;  // the glass tile
}  // namespace

void draw_flying_debris(const DebrisPiece& piece, std::vector<models::PosedPart>& parts) {
    const float g =
        piece.initial_life > 0.0f ? std::clamp(piece.life / (piece.initial_life * 0.35f), 0.0f, 1.0f) : 0.0f;
    const auto& q = piece.orientation;
    const glm::mat3 r = glm::mat3_cast(glm::quat(q[3], q[0], q[1], q[2]));
    glm::mat4 m(1.0f);
    for (int i = 0; i < 3; ++i)
        m[i] = glm::vec4(r[i] * (piece.size[i] * g), 0.0f);
    m[3] = glm::vec4(piece.position, 1.0f);
    const glm::vec4 tint{piece.color[0], piece.color[1], piece.color[2], piece.color[3]};
    // A glass shard shows the glass tile.
    parts.push_back(effect_box_part(m, tint, piece.glass == 1 ? kGlassShardSurface : kPlainSurface));
}

}  // namespace mf::game
