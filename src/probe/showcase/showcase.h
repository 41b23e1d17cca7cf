#pragma once
// The showcase scene: a fresh world of the probe seed (default, flat, islands or Hell by
// TOVALIN_SHOWCASE_WORLD), then either the ground survey (TOVALIN_SHOWCASE_SURVEY: survey.json,
// nothing rendered) or a lineup of named views, each saved as "<name>.png", the lineup written
// back as shots.json. The lineup is the shot file MORROWFEN_SHOTS names, or the coast spots
// around the spawn and the seed's extreme-relief landmarks.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "gpu/frame/renderer.h"
#include "probe/showcase/shot_list.h"

namespace mf::probe {

struct ProbeContext;

// The world workers of the showcase: the `workers` option (0 counting as 1, at most 12), else
// max(2, min(processors − 4, 10)), 2 when the system reports none.
uint64_t showcase_worker_count(std::optional<uint64_t> option, unsigned processors);

// A signed decimal integer with an optional sign, else `fallback` (empty, stray characters, out of
// range).
int32_t signed_setting(std::optional<std::string_view> text, int32_t fallback);
// An unsigned decimal integer with an optional "+", else `fallback`.
uint64_t unsigned_setting(std::optional<std::string_view> text, uint64_t fallback);

// The shot's name as a file name: letters, digits, "-" and "_" pass, anything else becomes "_",
// so a name from a file never reaches outside the output folder.
std::string shot_file_name(std::string_view name);

// An error as a report value: {"error": message: cause: …}.
base::json::Value error_value(const Error& error);
// A scene's outcome as a report value: its value unchanged, or its error as `error_value`.
base::json::Value result_or_error_value(Result<base::json::Value> outcome);

// The showcase's extras, each outcome under its key: "space" and "moon" on the context's world
// (the showcase's) through the options' hooks, then "hell". A missing hook reports the scene as
// not available; no scene's failure stops the others. Empty when `enabled` is false.
base::json::Value::Object showcase_extras(bool enabled, ProbeContext& ctx,
                                          Result<base::json::Value> (*hell)(ProbeContext&));

// The yaw that turns an avatar at `feet` to face (x, z) of `lookout`.
float lookout_yaw(std::array<float, 3> feet, std::array<float, 2> lookout);

// The eye and target a shot is taken from: a relative shot's y raised by the ground under each.
struct ShotPlace {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
};
template <class Ground>
ShotPlace shot_place(const Shot& shot, const Ground& ground) {
    ShotPlace p{shot.eye, shot.target};
    if (shot.relative) {
        p.eye[1] += ground(p.eye[0], p.eye[2]);
        p.target[1] += ground(p.target[0], p.target[2]);
    }
    return p;
}

// The scene's value: the lineup report, or the survey in survey mode.
Result<base::json::Value> showcase_scene(ProbeContext& ctx);

}  // namespace mf::probe
