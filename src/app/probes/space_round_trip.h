#pragma once
// The space round trip of probe mode ("espace3"): from a home world found from a fixed place on
// the Moon, climb into space, cruise over the Moon, hover, dive onto it, leave, land again and
// leave again, then visit each chosen planet the same way; windows of forced frames measure what
// frames cost. Probe mode reaches it through its options' hook and runs it alone
// (MORROWFEN_PROBE_ONLY=espace3).
#include <filesystem>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace mf::probe {
struct ProbeOptions;
}

namespace mf::app {

// Writes "espace3-moon.json", "espace3-planets.json" (after each planet) and "espace3.json" into
// `out_dir`; fails at the first failure on the way, or at the end when frames caught panics.
Result<void> run_espace3_probe(const std::filesystem::path& out_dir, const probe::ProbeOptions& options);

// The built-in world code of the place on the Moon the trip reproduces.
inline constexpr std::string_view kEspace3Repro =
    "MF1-0401T7G0P6YJ98T8MHZDE07TP7ZZYW02000EMJ800331TJ05YS7G3FR";

// The scene's verdict on its final report: its "panics" list empty, else "panics: " and the list.
Result<void> espace3_verdict(const base::json::Value& report);

}  // namespace mf::app
