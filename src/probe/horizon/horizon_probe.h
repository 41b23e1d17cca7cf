#pragma once
// The horizon scene: around one fixed place of one fixed world, the far-voxel light against the
// chunks it stands for, then five eye passes counting what goes wrong at the horizon.
// MORROWFEN_HORIZON_FAST=N runs only N fast flights (at least one); MORROWFEN_HORIZON_LIGHT_ONLY
// stops after the light comparison.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// The place the scene looks at, as a repro code.
inline constexpr std::string_view horizon_repro_code =
    "MF1-0401T7G0KG3AT785T490601DVVZZY1G4000D2A0003SB74QAHM6GBH0";

// The number of fast passes a MORROWFEN_HORIZON_FAST value asks for: the whole value an unsigned
// 64-bit decimal (digits, an optional leading '+'), else none.
std::optional<uint64_t> horizon_fast_count(std::string_view value);

// x moved to the middle of its 256-block cell.
float horizon_cell_middle(float x0);

// The sum over the passes of the non-negative integer under `path` (other values count 0); only
// passes whose "wander" is false when `still_only`.
uint64_t horizon_total(const base::json::Value::Array& paths, std::initializer_list<std::string_view> path,
                       bool still_only);

Result<base::json::Value> run_horizon_probe(const world::World& world);

}  // namespace mf::probe
