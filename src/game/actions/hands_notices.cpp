// The notices the hands take: what falls loose into the world for them to keep among the loose
// blocks, where leaves fall for them to draw, the respawn that leaves them idle and the placing
// that stops their use.
#include <span>

#include "game/actions/actions_state.h"
#include "game/actions/hands.h"
#include "game/actions/mining/loose_blocks.h"
#include "game/core/notice_handlers.h"

namespace mf::game {
namespace {

void take_seeds(HandsState& hands, const SeedsDrop& n) {
    drop_seeds(hands.loose_blocks, n);
}
void take_leaves(HandsState& hands, const LeavesFall& n) {
    hands.leaf_emitters = n.emitters;
}
void take_doused_torches(HandsState& hands, const TorchesOut& n) {
    drop_doused_torches(hands.loose_blocks, n);
}
void take_ship_goods(HandsState& hands, const ShipDrops& n) {
    drop_ship_goods(hands.loose_blocks, n);
}
void take_respawned(HandsState& hands, const Respawned&) {
    idle_hands(hands);
}
void take_placed(HandsState& hands, const PlayerPlaced&) {
    hands.use_target = -1;
    hands.use_progress = 0;
}

}  // namespace

extern constexpr std::span<const NoticeHandler> hands_notices =
    kNoticeList<take_seeds, take_leaves, take_doused_torches, take_ship_goods, take_respawned, take_placed>;

}  // namespace mf::game
