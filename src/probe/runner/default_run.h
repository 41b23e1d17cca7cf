#pragma once
// The long default run: survey checks, warm-up, the inline scenes, timed frames and the full
// report, with the early stops "ships", "space" and "night".
#include "base/error.h"

namespace mf::probe {

struct ProbeContext;

Result<void> run_default_probe(ProbeContext& ctx);

}  // namespace mf::probe
