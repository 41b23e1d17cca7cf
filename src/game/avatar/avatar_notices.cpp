// The notices the avatar takes: the decks it walks on, the body's holds and marks, and the blows
// the player takes.
#include <span>
#include <utility>

#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/motion/decks.h"
#include "game/core/notice_handlers.h"
#include "game/core/reach/player_defence.h"

namespace mf::game {
namespace {

void take_deck_aboard(AvatarState& avatar, const DeckAboard& n) {
    take_deck_notice(avatar, n);
}
void take_let_go(AvatarState& avatar, const LetGo&) {
    let_go(avatar);
}
void take_space_greeted(AvatarState& avatar, const SpaceGreeted& n) {
    avatar.space_notices = n.given;
}
void take_weather(AvatarState& avatar, const Weathered& n) {
    take_weather_marks(avatar, n);
}
void take_ship_deck_list(AvatarState& avatar, const ShipDecks& n, NoticeContext& context) {
    take_ship_decks(context.player, avatar, n);
}
void take_air_supply(AvatarState& avatar, const AirSupply& n) {
    avatar.air_supply = n.air;
}
// The owner's decks of the kind go and its new ones take their place.
void take_published_decks(AvatarState& avatar, const DecksPublished& n) {
    take_decks(avatar, n.kind);
    add_decks(avatar, n.decks, n.aboard);
}
// The hurt cooldown and the fall are the avatar's; the shield and a rowed boat take their share
// through the player's defence.
void take_hurt(AvatarState&, const HurtPlayer& n, NoticeContext& context) {
    context.defence.hurt(n.damage, n.direction);
}
void take_plant_cover(AvatarState& avatar, const PlantCover& n) {
    avatar.plant_cover = n.cover;
    avatar.cover_crouched = n.crouched;
}
void take_near_wall(AvatarState& avatar, const NearWall& n) {
    avatar.near_wall = n.factor;
}
void take_seated_still(AvatarState& avatar, const SeatedStill&) {
    hold_still(avatar);
}
void take_rocket_controls(AvatarState& avatar, const AtRocketControls&) {
    sit_at_controls(avatar);
}
void take_rocket_deck_list(AvatarState& avatar, const RocketDecks& n) {
    take_rocket_decks(avatar, n);
}

}  // namespace

extern constexpr std::span<const NoticeHandler> avatar_notices =
    kNoticeList<take_deck_aboard, take_let_go, take_space_greeted, take_weather, take_ship_deck_list,
                take_air_supply, take_published_decks, take_hurt, take_plant_cover, take_near_wall,
                take_seated_still, take_rocket_deck_list, take_rocket_controls>;

}  // namespace mf::game
