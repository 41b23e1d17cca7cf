#include "probe/horizon/horizon_probe.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "base/switches.h"
#include "diag/repro.h"
#include "probe/horizon/horizon_light.h"
#include "probe/horizon/horizon_pass.h"
#include "sky/sky_record.h"
#include "world/lod/voxel_lod.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

struct HorizonCamera {
    float x0 = 0.0f;
    float z0 = 0.0f;
    float dir_x = 0.0f;
    float dir_z = -1.0f;
};

// The value of an environment variable that is set and valid UTF-8.
std::optional<std::string> horizon_env(base::Switch s) {
    auto v = base::switch_now(s);
    if (!v || !base::json::valid_utf8(*v)) return std::nullopt;
    return v;
}

HorizonCamera horizon_camera(const world::World& world, const Result<diag::ReproState>& code) {
    HorizonCamera cam;
    const auto spawn = world.spawn_point();
    cam.x0 = spawn[0];
    cam.z0 = spawn[2];
    if (!code) return cam;
    if (code->seed == world.seed()) {
        cam.x0 = static_cast<float>(code->x) / 16.0f;
        cam.z0 = static_cast<float>(code->z) / 16.0f;
    }
    const float yaw = static_cast<float>(code->yaw) * (1.0f / 65536.0f) * base::kTwoPi;
    const float hx = std::sin(yaw), hz = -std::cos(yaw);
    const float inv = 1.0f / std::sqrt(hx * hx + hz * hz);
    if (std::isfinite(inv) && inv > 0.0f) {
        cam.dir_x = hx * inv;
        cam.dir_z = hz * inv;
    } else {
        cam.dir_x = 1.0f;
        cam.dir_z = 0.0f;
    }
    return cam;
}

Value repro_value(const Result<diag::ReproState>& code) {
    if (!code) return Value(nullptr);
    const auto weather = static_cast<sky::WeatherKind>(std::min<uint8_t>(code->weather, 7));
    return Value(Value::Object{
        {"feet", Value(Value::Array{Value(static_cast<double>(code->x) / 16.0),
                                    Value(static_cast<double>(code->y) / 16.0),
                                    Value(static_cast<double>(code->z) / 16.0)})},
        {"seed", Value(code->seed)},
        {"weather", Value(sky::weather_name(weather))},
    });
}

}  // namespace

std::optional<uint64_t> horizon_fast_count(std::string_view value) {
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

float horizon_cell_middle(float x0) {
    return std::round((x0 - 128.0f) * 0.00390625f) * 256.0f + 128.0f;
}

uint64_t horizon_total(const Value::Array& paths, std::initializer_list<std::string_view> path,
                       bool still_only) {
    uint64_t total = 0;
    for (const Value& pass : paths) {
        if (still_only) {
            const Value* wander = pass.find("wander");
            if (!wander || !wander->as_bool() || *wander->as_bool()) continue;
        }
        const Value* v = &pass;
        for (std::string_view key : path) {
            v = v ? v->find(key) : nullptr;
        }
        if (!v) continue;
        if (const auto* n = std::get_if<uint64_t>(&v->data)) total += *n;
    }
    return total;
}

Result<Value> run_horizon_probe(const world::World& world) {
    const Result<diag::ReproState> code = diag::decode_repro_code(horizon_repro_code);
    const HorizonCamera cam = horizon_camera(world, code);
    const HorizonPassArgs fast{cam.x0, cam.z0, cam.dir_x, cam.dir_z, 150.0f, 480, 120.0f, false};

    if (auto fast_value = horizon_env(base::Switch::HorizonFast)) {
        if (auto n = horizon_fast_count(*fast_value)) {
            Value::Array paths;
            for (uint64_t i = 0; i < std::max<uint64_t>(*n, 1); ++i)
                paths.push_back(run_horizon_pass(world, fast));
            const uint64_t holes = horizon_total(paths, {"swap", "holes", "frames"}, false);
            return Value(Value::Object{
                {"paths", Value(std::move(paths))},
                {"totals",
                 Value(Value::Object{{"swap", Value(Value::Object{{"hole_frames", Value(holes)}})}})},
            });
        }
    }

    Value light = measure_horizon_light(world.seed(), cam.x0, cam.z0);
    if (horizon_env(base::Switch::HorizonLightOnly)) return Value(Value::Object{{"light", std::move(light)}});

    Value::Array paths;
    paths.push_back(run_horizon_pass(world, {cam.x0, cam.z0, cam.dir_x, cam.dir_z, 6.0f, 600, 1.7f, false}));
    paths.push_back(
        run_horizon_pass(world, {cam.x0, cam.z0, cam.dir_x, cam.dir_z, 40.0f, 600, 60.0f, false}));
    paths.push_back(run_horizon_pass(world, fast));
    const float xs = horizon_cell_middle(cam.x0);
    for (uint8_t rings : {uint8_t{1}, uint8_t{0}}) {
        world::set_far_voxel_legacy_rings(rings);
        paths.push_back(run_horizon_pass(world, {xs, cam.z0, 1.0f, 0.0f, 0.0f, 1200, 1.7f, true}));
        world::set_far_voxel_legacy_rings(0);
    }

    Value::Object swap{
        {"flickers", Value(horizon_total(paths, {"swap", "flickers_back_within_30_frames"}, true))},
        {"hole_frames", Value(horizon_total(paths, {"swap", "holes", "frames"}, false))},
        {"horizon_mesh_toggles", Value(horizon_total(paths, {"swap", "horizon_mesh", "toggles"}, false))},
        {"occlusion_false_hidden", Value(horizon_total(paths, {"swap", "occlusion", "false_hidden"}, false))},
        {"overlap_frames", Value(horizon_total(paths, {"swap", "overlaps", "frames"}, false))},
    };
    Value::Object legacy{
        {"flickers", Value(horizon_total(paths, {"legacy", "flickers_back_within_30_frames"}, true))},
        {"hole_frames", Value(horizon_total(paths, {"legacy", "holes", "frames"}, false))},
        {"horizon_mesh_toggles", Value(horizon_total(paths, {"legacy", "horizon_mesh", "toggles"}, false))},
        {"overlap_frames", Value(horizon_total(paths, {"legacy", "overlaps", "frames"}, false))},
    };
    return Value(Value::Object{
        {"light", std::move(light)},
        {"paths", Value(std::move(paths))},
        {"repro", repro_value(code)},
        {"seed", Value(world.seed())},
        {"totals",
         Value(Value::Object{{"legacy", Value(std::move(legacy))}, {"swap", Value(std::move(swap))}})},
    });
}

}  // namespace mf::probe
