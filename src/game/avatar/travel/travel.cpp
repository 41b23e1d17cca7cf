#include "game/avatar/travel/travel.h"

#include <utility>

namespace mf::game {

void request_trip(PendingTrip& slot, uint8_t target, uint8_t kind) {
    if (slot.kind == kNoTrip) slot = {kind, target};
}

bool trip_pending(const PendingTrip& slot) {
    return slot.kind != kNoTrip;
}

PendingTrip peek_trip(const PendingTrip& slot) {
    return slot;
}

std::optional<PendingTrip> take_trip(PendingTrip& slot) {
    if (slot.kind == kNoTrip) return std::nullopt;
    return std::exchange(slot, PendingTrip{});
}

}  // namespace mf::game
