#pragma once
// The mining audit: a scripted, windowless run of the real game tick in a small world of its
// own, proving break times, resets, Dreamer breaks and the survival of a drop through a save.
#include "base/error.h"
#include "base/json.h"

namespace mf::game {

// The measurements as a JSON object, or the first broken rule.
Result<base::json::Value> run_mining_audit();

}  // namespace mf::game
