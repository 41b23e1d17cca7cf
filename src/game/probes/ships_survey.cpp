#include "game/probes/ships_survey.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "base/log.h"
#include "game/core/input.h"
#include "game/core/sight/water_probe.h"
#include "game/game.h"
#include "game/game_states.h"
#include "game/new_game.h"
#include "game/records/tick_step.h"
#include "game/shell.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/draw/ships_draw.h"
#include "game/ships/sailing/fleet.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/sailing/ship_dynamics.h"
#include "game/ships/sailing/ship_tick.h"
#include "game/ships/ships.h"
#include "game/ships/survey/survey.h"
#include "game/ships/survey/survey_scenes.h"
#include "game/tick.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/wave_settings.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr const char* kKindNames[3] = {"Sloop", "Cog", "Galleon"};

Value report_number(float v) {
    return std::isfinite(v) ? Value(static_cast<double>(v)) : Value(nullptr);
}

float seconds_since(Clock::time_point start) {
    return std::chrono::duration<float>(Clock::now() - start).count();
}

std::string spot_text(glm::vec3 s) {
    return fmt::format("[{}, {}, {}]", s.x, s.y, s.z);
}

// A private game: no creature takes part and, unless asked, the fleet places nothing.
Game survey_game(const world::World& world, bool fleet) {
    Game g = new_game(world, true);
    g.creatures.creatures.clear();
    g.creatures.hostiles.clear();
    g.creatures.bestiary = 0;
    g.ships.fleet.off = !fleet;
    return g;
}

void put_player(Game& g, glm::vec3 p, float yaw, float pitch) {
    g.player.position = g.player.prev_position = p;
    g.player.velocity = glm::vec3(0.0f);
    g.player.yaw = g.player.body_yaw = yaw;
    g.player.pitch = pitch;
}

void step_ships(Game& g, const world::World& world) {
    tick_ships(g.ships, g.player, g.events, g.effects, g.clock, world);
    g.events.sounds.clear();
    g.events.chat.clear();
}

// The objects the world pass draws for the ships seen from `eye`, with the hull masks published
// for that eye.
std::vector<models::PosedPart> ship_objects(const Game& g, glm::vec3 eye) {
    std::vector<models::PosedPart> parts;
    draw_boats(g.ships, parts);
    draw_ships(g.ships, eye, parts);
    draw_ship_effects(g.ships, eye, parts);
    publish_hull_masks(eye, ship_hull_masks(g.ships, eye));
    return parts;
}

// Launches the three kinds 110 apart along +z from the spot, each looking toward −z; a kind that
// finds land there is tried as far toward −z instead (the open sea round the spot reaches 70 m
// only, and a coast may lie 220 m off on one side).
Result<void> launch_three(Game& g, const world::World& world, glm::vec3 spot, float pitch) {
    for (int i = 0; i < 3; ++i) {
        bool launched = false;
        for (const float side : {1.0f, -1.0f}) {
            if (i == 0 && side < 0.0f) break;
            put_player(g, {spot.x, spot.y + 1.0f, spot.z + side * 110.0f * static_cast<float>(i)}, 0.0f,
                       pitch);
            if ((launched = ship_chat_command(g, world, static_cast<uint8_t>(i)))) break;
        }
        if (!launched)
            return fail(fmt::format("{} found no open water near {}", kKindNames[i], spot_text(spot)));
    }
    return {};
}

NamedPosition named(const FleetEntry& e) {
    return {e.what, e.position};
}

std::vector<NamedPosition> fleet_of(const Game& g) {
    std::vector<NamedPosition> out;
    for (const FleetEntry& e : g.ships.fleet.log)
        out.push_back(named(e));
    return out;
}

std::string state_text(const saved::ShipState& s) {
    if (std::holds_alternative<saved::Afloat>(s)) return "Afloat";
    if (const float* t = std::get_if<float>(&s)) return fmt::format("Burning({})", *t);
    return "Wreck";
}

uint64_t fire_particles(const Game& g) {
    uint64_t n = 0;
    for (const ShipParticle& p : g.ships.effects.particles)
        if (p.kind <= 2) ++n;
    return n;
}

}  // namespace

float heading_share(float yaw, float upwind) {
    const float c = std::clamp(-0.7114734f * std::cos(yaw) - 0.702713f * std::sin(yaw), -1.0f, 1.0f);
    const float a = std::acos(c) * 57.29578f;
    if (std::isnan(a)) return 0.15f;
    return sail_polar(a, upwind);
}

Result<SurveyResult> ships_survey_probe(world::World& world, glm::vec3 spot) {
    const Clock::time_point start = Clock::now();
    SurveyResult result;
    Value::Object report;

    // 1. Three ships launched and settled on a choppy sea.
    Game launch = survey_game(world, false);
    if (auto l = launch_three(launch, world, spot, -0.3f); !l) return fail(std::move(l.error()));
    base::log("[ships] ships survey: launched ({:.1f} s)", seconds_since(start));
    Value::Array launched;
    for (const Ship& s : launch.ships.ships)
        launched.push_back(Value(std::string(ship_display_name(static_cast<uint8_t>(s.kind)))));
    report.emplace("launched", Value(std::move(launched)));
    world::set_world_waves(world, 0.0f, 7.0f);
    for (int i = 0; i < 240; ++i)
        step_ships(launch, world);
    Value::Array afloat;
    for (const Ship& s : launch.ships.ships) {
        const auto h = water_height_near(world, s.position);
        const float error = h ? std::fabs(s.position.y - *h) : std::numeric_limits<float>::quiet_NaN();
        afloat.push_back(Value(Value::Object{
            {"ship", Value(std::string(ship_display_name(static_cast<uint8_t>(s.kind))))},
            {"waterline_error_m", report_number(error)},
            {"pitch_deg", report_number(s.pitch * 57.29578f)},
            {"roll_deg", report_number(s.roll * 57.29578f)},
            {"mass_t", report_number(hull_spec(s).mass / 1000.0f)},
        }));
        if (!(error < 0.35f))
            return fail(
                fmt::format("{} does not float at its waterline", kKindNames[static_cast<size_t>(s.kind)]));
    }
    report.emplace("afloat", Value(std::move(afloat)));
    if (launch.ships.ships.size() < 3) return fail("a launched ship left the sea before the galleon sailed");

    // 2. The galleon sailed from its helm for half a minute, the helm put over after 22 s.
    {
        const glm::vec3 from = launch.ships.ships[2].position;
        const Ship& galleon = launch.ships.ships[2];
        put_player(launch, ship_local_to_world(galleon, hull_spec(galleon).helm), galleon.yaw, 0.0f);
        launch.ships.aboard = 2;
        ship_helm_notice(launch.ships, launch.player, launch.events, 2);
        for (int i = 0; i < 3; ++i) {
            FrameInput raise;
            raise.move[1] = 1.0f;
            game_tick(launch, world, raise);
            FrameInput neutral;
            game_tick(launch, world, neutral);
        }
        float seconds = 0.0f, fastest = 0.0f;
        std::optional<float> stopped;
        for (int i = 0; i < 1799; ++i) {
            const float t = static_cast<float>(i) * kTick;
            world::set_world_waves(world, t, 7.0f);
            FrameInput input;
            input.move[0] = t > 22.0f ? 1.0f : 0.0f;
            game_tick(launch, world, input);
            seconds += kTick;
            if (launch.ships.ships.size() < 3) return fail("the galleon left the list while sailing");
            const glm::vec3 v = launch.ships.ships[2].velocity;
            const float s = std::sqrt(v.x * v.x + v.z * v.z);
            if (!std::isnan(s)) fastest = std::max(fastest, s);
            if (!stopped && s < 0.05f && fastest > 1.0f) stopped = seconds;
        }
        const Ship ship = launch.ships.ships[2];
        const HullSpec& hull = hull_spec(ship);
        float clearance = std::numeric_limits<float>::max();
        const glm::mat4 m = ship_model_matrix(ship);
        for (const HullSample& sample : hull.samples) {
            const glm::vec3 p(m * glm::vec4(sample.x, sample.bottom, sample.z, 1.0f));
            const int32_t x = static_cast<int32_t>(std::floor(p.x)),
                          z = static_cast<int32_t>(std::floor(p.z));
            const float c = p.y - static_cast<float>(world::sample_column_cached(world.seed(), x, z).height);
            if (!std::isnan(c)) clearance = std::min(clearance, c);
        }
        const float sailed = std::sqrt((ship.position.x - from.x) * (ship.position.x - from.x) +
                                       (ship.position.z - from.z) * (ship.position.z - from.z));
        if (!launch.ships.helm || !(sailed > 20.0f))
            return fail(fmt::format("the galleon sailed {} m in {} s", sailed, seconds));
        if (!(glm::distance(ship_local_to_world(ship, hull.helm), launch.player.position) < 0.1f))
            return fail("the helmsman left the wheel");
        const Camera cam = frame_camera(launch, world, 1.2f);
        const float sn = std::sin(ship.yaw), cs = std::cos(ship.yaw);
        const float along = (cam.eye.x - ship.position.x) * sn - (cam.eye.z - ship.position.z) * cs;
        if (!(cam.eye.y > ship.position.y + 5.0f) || !(along < -10.0f))
            return fail("chase camera not astern and above");
        result.camera = {cam.eye, cam.target, cam.fov};
        result.poses = ship_objects(launch, cam.eye);
        uint64_t parts = 0;
        for (const models::PosedPart& p : result.poses)
            if (p.packed_material >= 256 && p.shape != 0) ++parts;
        const float forward = ship.velocity.x * sn - ship.velocity.z * cs;
        report.emplace(
            "galleon_helm",
            Value(Value::Object{
                {"seconds", report_number(seconds)},
                {"sailed_m", report_number(sailed)},
                {"speed_m_s", report_number(forward)},
                {"sail", report_number(ship.sail)},
                {"fastest_m_s", report_number(fastest)},
                {"stopped_at_s", stopped ? report_number(*stopped) : Value(nullptr)},
                {"keel_clearance_m", report_number(clearance)},
                {"heading_share", report_number(heading_share(ship.yaw, ship_spec(ship.kind).upwind))},
                {"camera_astern_m", report_number(-along)},
                {"camera_above_m", report_number(cam.eye.y - ship.position.y)},
                {"ship_parts", Value(parts)},
                {"foam_patches", Value(static_cast<uint64_t>(launch.ships.effects.marks.size()))},
            }));
        base::log("[ships] ships survey: galleon sailed ({:.1f} s)", seconds_since(start));
    }

    // 3. The sloop set on fire must burn down to a wreck.
    {
        Game fire = survey_game(world, false);
        const Ship sloop = launch.ships.ships[0];
        put_player(fire, sloop.position + glm::vec3(30.0f, 0.0f, 0.0f), 0.0f, 0.0f);
        fire.ships.ships.push_back(sloop);
        ship_chat_command(fire, world, 3);
        uint64_t most = 0;
        int n = 0;
        bool wreck = false;
        for (;; ++n) {
            if (fire.ships.ships.empty()) return fail("the burning sloop left the list");
            if (std::holds_alternative<saved::Wreck>(fire.ships.ships[0].state)) {
                wreck = true;
                break;
            }
            if (n > 29998) break;
            step_ships(fire, world);
            most = std::max(most, fire_particles(fire));
        }
        if (!wreck || most < 11)
            return fail(fmt::format("the burning sloop ended {} ({} flame particles)",
                                    state_text(fire.ships.ships[0].state), most));
        report.emplace("sloop_fire",
                       Value(Value::Object{
                           {"seconds_to_wreck", report_number(static_cast<float>(n) / 60.0f)},
                           {"flame_particles", Value(most)},
                           {"wreck_depth_m", report_number(spot.y - fire.ships.ships[0].position.y)},
                       }));
        base::log("[ships] ships survey: sloop burnt ({:.1f} s)", seconds_since(start));
    }

    // 4 and 5. The reef and the beach.
    auto reef = reef_scene(world, spot, start);
    if (!reef) return fail(std::move(reef.error()));
    report.emplace("rock_ram", std::move(*reef));
    auto beach = beach_scene(world, spot, start);
    if (!beach) return fail(std::move(beach.error()));
    report.emplace("beach_plough", std::move(*beach));

    // 6. The fleet surveyed around the spot and around the spawn.
    {
        Game at_spot = survey_game(world, true);
        at_spot.ships.fleet.ignore_loading = true;
        put_player(at_spot, spot, 0.0f, 0.0f);
        for (int i = 0; i < 400; ++i)
            tick_fleet(at_spot.ships, world, at_spot.player.position);
        Game at_spawn = survey_game(world, true);
        at_spawn.ships.fleet.ignore_loading = true;
        const auto sp = world.spawn_point();
        const glm::vec3 spawn{sp[0], sp[1], sp[2]};
        put_player(at_spawn, spawn, 0.0f, 0.0f);
        for (int i = 0; i < 400; ++i)
            tick_fleet(at_spawn.ships, world, at_spawn.player.position);
        base::log("[ships] ships survey: fleet ({:.1f} s)", seconds_since(start));
        const auto spot_fleet = fleet_of(at_spot);
        const auto spawn_fleet = fleet_of(at_spawn);
        report.emplace("fleet",
                       fleet_report(at_spot.ships.fleet_cells_done.size(), spot_fleet, spawn_fleet, spawn));
    }
    report.emplace("scale", hull_scale_report());
    result.report = Value(std::move(report));
    return result;
}

Result<std::vector<DryDockShot>> dry_dock_ships(world::World& world, glm::vec3 spot) {
    struct View {
        const char* name;
        glm::vec3 eye;
        glm::vec3 target;
    };
    constexpr View kViews[3] = {{"dry-sloop", {0.0f, 10.5f, 12.5f}, {0.0f, 1.2f, 4.4f}},
                                {"dry-cog", {0.0f, 15.0f, 3.0f}, {0.0f, 1.2f, -5.2f}},
                                {"dry-galleon", {0.0f, 19.0f, 10.0f}, {0.0f, 2.6f, -0.4f}}};
    Game g = survey_game(world, false);
    if (auto l = launch_three(g, world, spot, g.player.pitch); !l) return fail(std::move(l.error()));
    for (int i = 0; i < 300; ++i)
        step_ships(g, world);
    std::vector<DryDockShot> shots;
    for (size_t i = 0; i < g.ships.ships.size() && i < 3; ++i) {
        const Ship& ship = g.ships.ships[i];
        DryDockShot shot;
        shot.name = kViews[i].name;
        shot.camera = {ship_local_to_world(ship, kViews[i].eye), ship_local_to_world(ship, kViews[i].target),
                       1.0471976f};
        shot.poses = ship_objects(g, shot.camera.eye);
        shot.masks = models::read_hull_masks();
        shot.inside_hull = [copy = static_cast<saved::Ship>(ship)](glm::vec3 p) {
            return point_in_hull(copy, p);
        };
        shots.push_back(std::move(shot));
    }
    return shots;
}

}  // namespace mf::game
