#include "game/travel.h"

#include <mutex>

namespace mf::game {
namespace {

std::mutex& trip_lock() {
    static std::mutex lock;
    return lock;
}

PendingTrip& trip_slot() {
    static PendingTrip slot;
    return slot;
}

}  // namespace

void request_trip(uint8_t target, uint8_t kind) {
    const std::lock_guard lock(trip_lock());
    PendingTrip& slot = trip_slot();
    if (slot.kind == kNoTrip) slot = {kind, target};
}

bool trip_pending() {
    const std::lock_guard lock(trip_lock());
    return trip_slot().kind != kNoTrip;
}

PendingTrip peek_trip() {
    const std::lock_guard lock(trip_lock());
    return trip_slot();
}

std::optional<PendingTrip> take_trip() {
    const std::lock_guard lock(trip_lock());
    PendingTrip& slot = trip_slot();
    if (slot.kind == kNoTrip) return std::nullopt;
    const PendingTrip out = slot;
    slot = PendingTrip{};
    return out;
}

}  // namespace mf::game
