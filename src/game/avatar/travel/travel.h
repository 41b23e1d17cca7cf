#pragma once
// Trips between worlds start as a request in the game's pending slot: the first request wins
// until the trip sequencer takes it.
#include <cstdint>
#include <optional>

namespace mf::game {

inline constexpr uint8_t kNoTrip = 255;

// Who asked for a trip.
inline constexpr uint8_t kTripAbyss = 0;
inline constexpr uint8_t kTripShrine = 1;
inline constexpr uint8_t kTripChat = 2;
inline constexpr uint8_t kTripApp = 4;

// Where to: 0..7 a planet, 8 the home surface, 9 the depths, 10 the Moon.
inline constexpr uint8_t kTargetHomeSurface = 8;
inline constexpr uint8_t kTargetDepths = 9;
inline constexpr uint8_t kTargetMoon = 10;

struct PendingTrip {
    uint8_t kind = kNoTrip;
    uint8_t target = 0;
};

// Records the trip when none is pending; otherwise nothing.
void request_trip(PendingTrip& slot, uint8_t target, uint8_t kind);
// Whether a trip waits to be taken.
bool trip_pending(const PendingTrip& slot);
// The pending trip as it stands (kind 255 when none).
PendingTrip peek_trip(const PendingTrip& slot);
// Takes the pending trip, leaving the slot empty.
std::optional<PendingTrip> take_trip(PendingTrip& slot);

}  // namespace mf::game
