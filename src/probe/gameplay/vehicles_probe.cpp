#include "probe/gameplay/vehicles_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/shell.h"
#include "game/tick.h"
#include "game/vehicles/vehicles_view.h"
#include "game/weapons/weapons_view.h"
#include "gpu/frame/renderer.h"
#include "models/animated.h"
#include "models/posing.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/report_values.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr int kTicks = 719;
constexpr float kShotFov = 0.87266463f;
constexpr float kShotClock = 12.0f;
constexpr auto kShotWait = std::chrono::seconds(90);
constexpr float kSlabTop = 800.0f;

// The report's medium names, by the catalogue's medium code.
const char* medium_name(game::MediumKind m) {
    static constexpr const char* kNames[] = {"Ground", "Snow", "Water", "Underwater", "Air"};
    return kNames[std::min<size_t>(static_cast<size_t>(m), 4)];
}

bool on_water(const game::VehicleEntry& e) {
    return e.medium_kind == game::MediumKind::Water || e.medium_kind == game::MediumKind::Underwater;
}

// The slab, column by column: stone under six rows of air, or stone under eight rows of water.
void build_slab(world::World& world, bool water) {
    const int32_t x1 = water ? 299 : 419, z0 = water ? -40 : -60;
    for (int32_t x = -16; x <= x1; ++x)
        for (int32_t z = z0; z <= -z0; ++z) {
            world::put_block(world, {x, water ? 791 : 799, z}, world::Block::Stone, 0);
            if (water)
                for (int32_t y = 792; y <= 799; ++y)
                    world::put_block(world, {x, y, z}, world::Block::Water, 0);
            for (int32_t y = 800; y <= 805; ++y)
                world::put_block(world, {x, y, z}, world::Block::Air, 0);
        }
}

bool finite3(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const char* yes(bool b) {
    return b ? "true" : "false";
}

// The shot's name for the kinds the check photographs, by drive.
std::optional<std::string> shot_name(std::string_view drive) {
    if (drive == "wheels") return "vehicles-car";
    if (drive == "bike") return "vehicles-bike";
    if (drive == "rotor") return "vehicles-helicopter";
    return std::nullopt;
}

// The vehicle at rest with the rider in its seat, from ahead on the rider's side and a little
// above; the slab streamed first. The shot's geometry coverage, or the failure.
Result<double> shoot_vehicle(ProbeContext& ctx, world::World& world, const game::Game& game,
                             const std::string& name) {
    const game::VehiclesState& vs = vehicles_of(game);
    const game::Vehicle& v = vs.vehicles[0];
    const game::VehicleEntry& e = game::vehicle_entry(v.entry);
    const float reach = 0.75f * std::max({e.size.x, e.size.y, e.size.z}) + 1.5f;
    // Facing +x, the driver's seat on the left (−z): seen from ahead-left.
    const glm::vec3 target = v.position + glm::vec3(0.0f, 0.45f * e.size.y, 0.0f);
    const glm::vec3 eye = target + glm::vec3(0.75f * reach, 0.45f * reach, -0.8f * reach);
    const ProbeCamera camera{{eye.x, eye.y, eye.z}, {target.x, target.y, target.z}, kShotFov};
    gpu::reset_render_scratch(*ctx.renderer);
    ProbeContext fx = fixture_context(ctx, world);
    if (auto settled = render_until_streamed(fx, camera, kShotClock, drop_all_chunks(*ctx.renderer),
                                             kShotWait, "Vehicle slab streaming timed out");
        !settled)
        return fail(std::move(settled.error()));
    // Drawn as the chase view draws it, the rider seen through the windows.
    std::vector<models::PosedPart> parts;
    game::draw_vehicle(v, e, false, parts);
    const models::Model& ranger = *models::player_rig().model;
    const auto rider = game::vehicle_rider_pose(vs, ranger);
    if (!rider) return fail("No rider in the seat of " + e.id);
    const std::vector<glm::mat4> bones = models::pose_world_matrices(ranger, rider->pose, rider->world);
    models::emit_model_instances(ranger, bones, game::avatar_tint(player_of(game), avatar_of(game)), parts);
    for (int i = 0; i < 4; ++i) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(fx, camera, kShotClock, none, parts);
        if (!stats) return fail(std::move(stats.error()));
    }
    auto coverage = save_probe_shot(fx, name);
    gpu::reset_render_scratch(*ctx.renderer);
    return coverage;
}

// One drive kind's run; the record, and a failure line when the run is not ok.
Value drive_one(uint16_t index, Value::Array& failures, ProbeContext* ctx) {
    const game::VehicleEntry& e = game::vehicle_entry(index);
    const bool water = on_water(e);
    world::World world = world::World::create(water ? kVehicleWaterSeed : kVehicleLandSeed,
                                              world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    build_slab(world, water);
    game::GameHandle game = game::make_game(world, false);
    game::VehiclesState& vs = vehicles_of(*game);
    vs.spawn_paused = 1;
    vs.town_spawned = 1;
    vs.vehicles_seed = world.seed();

    const float h = water ? kSlabTop - 0.3f * e.size.z : kSlabTop;
    game::Vehicle v = game::new_vehicle(index, e, {0.5f, h, 0.5f}, 1.5707964f);
    v.fuel = e.stats.fuel;
    if (v.seats.empty()) panic("a vehicle without seats");
    v.seats[0] = {game::kSeatPlayer, 0};
    v.owned = true;
    vs.vehicles.clear();
    vs.vehicles.push_back(std::move(v));
    vs.vehicle_seat = std::pair{0u, 0u};
    game::Player& player = player_of(*game);
    player.position = {0.5f, h + 0.5f, 0.5f};
    player.prev_position = player.position;

    const std::string_view drive = game::drive_kind_name(e.drive_kind);
    std::optional<double> coverage;
    const std::optional<std::string> shot = ctx && ctx->has_gpu() ? shot_name(drive) : std::nullopt;
    if (shot) {
        auto taken = shoot_vehicle(*ctx, world, *game, *shot);
        if (taken)
            coverage = *taken;
        else
            failures.emplace_back(
                fmt::format("{} ({}): the shot failed: {}", e.id, drive, taken.error().message()));
    }
    const float largest = std::max({e.size.x, e.size.y, e.size.z});
    bool finite = true, camera = true;
    double top = 0.0, highest = 0.0, lowest = 0.0, camera_max = 0.0;
    for (int i = 0; i < kTicks; ++i) {
        const VehicleProbeInput d = vehicle_probe_input(drive, float(i) / 60.0f);
        game::FrameInput in;
        in.move = {d.sideways, d.forward};
        in.thrust_key = d.jump ? 1 : 0;
        game::game_tick(*game, world, in);
        if (vs.vehicles.empty()) {
            finite = false;
            break;
        }
        const game::Vehicle& now = vs.vehicles[0];
        finite = finite && finite3(now.position) && finite3(now.velocity);
        top = std::max(top, double(std::hypot(now.velocity.x, now.velocity.z)));
        highest = std::max(highest, double(now.position.y - h));
        lowest = std::min(lowest, double(now.position.y - h));
        const game::Camera cam = game::frame_camera(*game, world, 1.2f);
        const float dist = glm::distance(cam.eye, now.position);
        camera = camera && finite3(cam.eye) && finite3(cam.target) && dist < 6.0f * largest + 30.0f;
        if (!std::isnan(dist)) camera_max = std::max(camera_max, double(dist));
    }
    const game::Vehicle* last = vs.vehicles.empty() ? nullptr : &vs.vehicles[0];
    const glm::vec3 p = last ? last->position : glm::vec3(NAN);
    const double travelled = std::hypot(double(p.x) - 0.5, double(p.z) - 0.5);
    const bool usable = last && game::is_running(*last);
    const bool riding = vs.vehicle_seat && vs.vehicle_seat->first == 0;
    const bool ok = lowest > -3.0 && finite && camera && travelled > 3.0 && usable && riding;
    if (!ok)
        failures.emplace_back(fmt::format("{} ({}): finite {}, camera {}, usable {}, travelled {:.1f}", e.id,
                                          drive, yes(finite), yes(camera), yes(usable), travelled));
    const float tank = e.stats.fuel;
    const double fuel_left =
        tank > 0.0f && e.stats.consumption > 0.0f && last ? double(last->fuel) / double(tank) : 1.0;
    Value::Object r;
    r.emplace("id", e.id);
    r.emplace("drive", std::string(drive));
    r.emplace("medium", medium_name(e.medium_kind));
    r.emplace("travelled_m", finite_or_null(travelled));
    r.emplace("top_kmh", finite_or_null(top * 3.6));
    r.emplace("catalogue_top_kmh", finite_or_null(double(e.stats.top_speed) * 3.6));
    r.emplace("height_gain_m", finite_or_null(highest));
    r.emplace("lowest_m", finite_or_null(lowest));
    r.emplace("health", finite_or_null(last ? double(last->health) / double(e.stats.health) : NAN));
    r.emplace("fuel_left", finite_or_null(fuel_left));
    r.emplace("flipped", last && last->flipped);
    r.emplace("camera_max_distance_m", finite_or_null(camera_max));
    if (shot) {
        r.emplace("shot", *shot);
        r.emplace("shot_coverage", coverage ? Value(*coverage) : Value(nullptr));
    }
    r.emplace("ok", ok);
    return Value(std::move(r));
}

}  // namespace

VehicleProbeInput vehicle_probe_input(std::string_view d, float t) {
    const bool lifts = d == "rotor" || d == "balloon";
    VehicleProbeInput in;
    in.forward = lifts && t < 4.0f ? 0.0f : 1.0f;
    in.sideways = t >= 6.0f && t < 6.5f ? 0.5f : t >= 6.5f && t < 7.0f ? -0.5f : 0.0f;
    in.jump = (lifts && t > 3.0f && t < 8.0f) || (d == "wing" && t > 5.0f);
    return in;
}

Value run_vehicles_probe(ProbeContext* ctx) {
    const auto catalogue = game::vehicle_catalogue();
    Value::Array records, failures;
    for (uint8_t d = 0; d < 10; ++d) {
        const auto kind = static_cast<game::DriveKind>(d);
        const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const game::VehicleEntry& e) { return e.drive_kind == kind; });
        if (it == catalogue.end()) {
            failures.emplace_back("no catalogue entry drives " + std::string(game::drive_kind_name(kind)));
            continue;
        }
        records.push_back(drive_one(static_cast<uint16_t>(it - catalogue.begin()), failures, ctx));
    }
    Value::Object out;
    out.emplace("vehicles", std::move(records));
    out.emplace("catalogue_entries", uint64_t(catalogue.size()));
    out.emplace("failures", std::move(failures));
    return Value(std::move(out));
}

}  // namespace mf::probe
