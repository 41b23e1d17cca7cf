#pragma once
// The planets scene of probe mode ("planets"): the bodies of the solar table listed, then each
// planet with a surface opened as its own world, surveyed, landed on the way a trip from space
// lands, checked to stand on rock and not to be sent straight back on leaving, Verdance looked at
// from the ground, and last the gas giant Tharros seen from space above the home world. It lives
// in the shell, which owns the landing and leaving points of the trips; probe mode reaches it
// through its options' hook.
#include <array>
#include <cstdint>
#include <optional>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {
struct ProbeContext;
}

namespace mf::app {

// The planet (0..4) whose capture sphere (its radius + 120 about its centre) holds the point, the
// first in planet order; none outside them all.
std::optional<uint8_t> planet_captured_at(const std::array<float, 3>& point);

Result<base::json::Value> run_planets_probe(probe::ProbeContext& ctx);

}  // namespace mf::app
