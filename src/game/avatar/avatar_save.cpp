#include "game/avatar/avatar_save.h"

#include "game/avatar/avatar_state.h"
#include "game/core/player.h"
#include "game/core/snapshot_views.h"
#include "game/records/saved/player_record.h"

namespace mf::game {

void save_avatar(const AvatarState& avatar, const SnapshotViews& views, saved::GameSave& out) {
    const Player& player = views.player;
    out.position = avatar.climb                  ? avatar.climb->end
                   : avatar.quicksand.state != 2 ? avatar.quicksand.anchor
                                                 : player.position;
    out.yaw = player.yaw;
    out.pitch = player.pitch;
    out.health = player.health;
    out.fallen = avatar.fallen;
    out.fall_pose = avatar.fall_pose;
    out.stamina = player.stamina;
    out.mode = player.mode;
    out.paired_finish = player.paired_finish;
    out.third_person = player.camera_mode != 0;
    out.front_camera = player.camera_mode == 2;
    out.flying = player.flying != 0;
}

}  // namespace mf::game
