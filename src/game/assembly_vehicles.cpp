// The vehicles' rows of the tick, all still to come.
#include "game/tick_rows.h"

namespace mf::game {
namespace {

constexpr TickRow kVehiclesRows[] = {
    {"advance_vehicles", kNotBuilt, "vehicles"},
    {"apply_vehicle_impacts", kNotBuilt, "vehicles"},
    {"vehicle_input", kNotBuilt, "vehicles"},  // refuel, repair, board, leave
};

}  // namespace

std::span<const TickRow> vehicles_rows() {
    return kVehiclesRows;
}

}  // namespace mf::game
