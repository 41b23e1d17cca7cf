#pragma once
// The process-wide smooth-mode switch: on unless MORROWFEN_FLUIDE_OFF is exactly "1". With it
// on, the column and generated-block caches are used. Read once per process.
namespace mf::world {

bool fluids_enabled();

}  // namespace mf::world
