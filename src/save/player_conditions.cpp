#include "save/player_conditions.h"

#include "game/creatures/species_keys.h"
#include "game/record_helpers.h"

namespace mf::save {
namespace {

// A creature kind that has a key to be saved under.
bool has_key(uint16_t kind) {
    return !game::species_key(kind).empty();
}

PlayerFall saved_fall(const game::PlayerFall& f) {
    PlayerFall out;
    out.cause = {f.cause, f.beast_kind};
    // A beast the species table cannot name is saved as a plain fall.
    if (f.cause == game::FallCause::Beast && !has_key(f.beast_kind)) out.cause = {};
    out.style = f.style < 6 ? static_cast<FallStyle>(f.style) : FallStyle::Slash;
    out.time = f.time;
    out.side = f.side;
    out.forward = f.forward != 0;
    out.heading = f.heading;
    out.start_heading = f.start_heading;
    out.room = f.room;
    out.swimming = f.swimming != 0;
    out.prepared = f.prepared != 0;
    out.elapsed = f.elapsed;
    out.shot = f.shot;
    out.ground = f.ground;
    return out;
}

game::PlayerFall live_fall(const PlayerFall& f) {
    game::PlayerFall out;
    out.cause = f.cause.kind;
    out.beast_kind = f.cause.beast;
    out.style = static_cast<uint8_t>(f.style);
    out.time = f.time;
    out.side = f.side;
    out.forward = f.forward;
    out.heading = f.heading;
    out.start_heading = f.start_heading;
    out.room = f.room;
    out.swimming = f.swimming;
    out.prepared = f.prepared;
    out.elapsed = f.elapsed;
    out.shot = f.shot;
    out.ground = f.ground;
    return out;
}

Finish saved_finish(const game::Finish& f) {
    Finish out;
    out.creature_id = f.creature_id;
    out.kind = f.kind;
    out.sequence = f.sequence;
    out.weapon = static_cast<game::SavedSlot>(f.weapon);
    out.center = f.center;
    out.yaw = f.yaw;
    out.creature_yaw = f.creature_yaw;
    out.creature_health = f.creature_health;
    out.time = f.time;
    out.burst = f.burst != 0;
    out.side = f.side;
    out.lunge = f.lunge;
    out.aim = f.aim;
    if (f.beast_tag == 1 && has_key(f.beast_payload)) out.beast = Species{f.beast_payload};
    return out;
}

game::Finish live_finish(const Finish& f) {
    game::Finish out;
    out.creature_id = f.creature_id;
    out.kind = f.kind;
    out.sequence = f.sequence;
    out.weapon = static_cast<game::Slot>(f.weapon);
    out.center = f.center;
    out.yaw = f.yaw;
    out.creature_yaw = f.creature_yaw;
    out.creature_health = f.creature_health;
    out.time = f.time;
    out.burst = f.burst;
    out.side = f.side;
    out.lunge = f.lunge;
    out.aim = f.aim;
    out.beast_tag = f.beast ? 1 : 0;
    out.beast_payload = f.beast ? f.beast->kind : 0;
    return out;
}

}  // namespace

void snapshot_conditions(const game::Game& game, GameSave& save) {
    save.fallen.reset();
    if (game.fallen) save.fallen = saved_fall(*game.fallen);
    save.fall_pose = game.fall_pose;
    save.paired_finish.reset();
    if (game.paired_finish) save.paired_finish = saved_finish(*game.paired_finish);
}

void restore_conditions(game::Game& game, const GameSave& save) {
    game.fallen.reset();
    if (save.fallen) game.fallen = live_fall(*save.fallen);
    game.fall_pose = game::restore_fall_pose(save.fall_pose);
    game.paired_finish.reset();
    if (save.paired_finish) game.paired_finish = live_finish(*save.paired_finish);
}

}  // namespace mf::save
