#include "probe/gameplay/guns_probe.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "diag/stats_records.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/destruction/destruction_draw.h"
#include "game/destruction/effect_particles.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/shell.h"
#include "game/tick_rows.h"
#include "game/weapons/weapons_view.h"
#include "models/animated.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

// The trigger records of the probe: aim held, trigger held, trigger pressed, or nothing pressed.
constexpr game::GunTrigger kTriggerAim{true, 1, 0, 0, 0, 0};
constexpr game::GunTrigger kTriggerHold{true, 0, 1, 0, 0, 0};
constexpr game::GunTrigger kTriggerFire{true, 0, 1, 1, 0, 0};
constexpr game::GunTrigger kTriggerNone{true, 0, 0, 0, 0, 0};

// The catalogue gun of an id text; a missing one is a broken invariant.
const game::GunSpec& gun_of(std::string_view id) {
    for (const game::GunSpec& g : game::gun_catalog().guns)
        if (g.id == id) return g;
    panic("the gun catalogue has no gun \"" + std::string(id) + "\"");
}

uint16_t item_of(const game::GunSpec& gun) {
    return static_cast<uint16_t>(142 + gun.index);
}

// One step of the gun in hand with the trigger keys, as the walk steps it.
void step_gun(game::Game& game, const game::GunTrigger& trigger) {
    game::GameWeaponBearer bearer(game);
    game::update_held_gun(weapons_of(game), player_of(game), events_of(game), bearer, trigger);
}

// Clears what the gun in hand keeps between ticks: the next tick with the trigger record sees a
// newly drawn gun and resets its handling.
void reset_handling(game::Game& game, float pitch) {
    weapons_of(game).gun.gun_item = 0xFFFF;
    step_gun(game, {});
    weapons_of(game).gun.shots.clear();
    weapons_of(game).gun_effects.list.particles.clear();
    player_of(game).pitch = pitch;
}

void give(game::Game& game, const game::GunSpec& gun) {
    game::gun_chat_command(game, item_of(gun));
    game::track_held_item(items_of(game), player_of(game).mode);
    // Past the switch: the view shows the gun given, not the item it replaced.
    items_of(game).held_swap_time = 1.0f;
}

void hold(game::Game& game, const game::GunTrigger& trigger, uint64_t ticks) {
    for (uint64_t i = 0; i < ticks; ++i)
        step_gun(game, trigger);
}

// The tick's gun stage alone: the shots in flight take one step and strike what they meet.
void fly_shots(game::Game& game, world::World& world) {
    static const game::Stage& guns = []() -> const game::Stage& {
        for (const game::Stage& stage : game::tick_stages())
            if (stage.row.mark == "advance_guns") return stage;
        panic("the tick table has no gun stage");
    }();
    game::FrameInput input;
    game::Claim claim = game::Claim::None;
    game::run_stage(guns, game, world, input, claim);
}

GunShot capture(const game::Game& game, const world::World& world, PlayerActorsFn draw,
                std::string_view name) {
    GunShot shot;
    shot.name = name;
    if (draw) shot.actors = draw(game, world);
    const auto& e = shot.actors.camera.eye;
    game::destruction_parts(destruction_of(game), {e[0], e[1], e[2]}, shot.actors.parts);
    game::gun_parts(weapons_of(game), shot.actors.parts);
    return shot;
}

}  // namespace

uint64_t gun_hold_ticks(float spin_up) {
    const float s = std::isnan(spin_up) || spin_up < 0.0f ? 0.0f : spin_up;
    return static_cast<uint64_t>(std::floor(60.0f * s)) + 2;
}

bool forget_gun_fire_mode(std::unordered_map<uint16_t, game::GunRounds>& rounds, uint16_t item) {
    // The entry holds the magazine too: a gun drawn afresh in Dreamer mode comes loaded.
    return rounds.erase(item) != 0;
}

void equip_probe_gun(game::Game& game, std::string_view id) {
    reset_handling(game, -0.05f);
    const game::GunSpec& gun = gun_of(id);
    forget_gun_fire_mode(weapons_of(game).gun.rounds, item_of(gun));
    give(game, gun);
    step_gun(game, kTriggerNone);
}

std::vector<std::array<float, 3>> smoke_fan(std::array<float, 3> eye, std::array<float, 3> target) {
    const glm::vec3 e(eye[0], eye[1], eye[2]);
    const glm::vec3 f = glm::vec3(target[0], target[1], target[2]) - e;
    const glm::vec3 d = f / glm::length(f);
    const glm::vec3 s = 0.45f * glm::vec3(-f.z, 0.0f, f.x) / std::sqrt(f.x * f.x + f.z * f.z);
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < 5; ++i) {
        const float h = static_cast<float>(i - 2);
        const glm::vec3 p = e + d * (3.2f + 0.4f * std::abs(h)) + s * h;
        out.push_back({p.x, p.y, p.z});
    }
    return out;
}

GunsProbe run_guns_probe(world::World& world, PlayerActorsFn draw) {
    const game::GameHandle handle = game::make_game(world, true);
    game::Game& game = *handle;
    game::set_game_mode(game, game::GameMode::Dreamer);
    player_of(game).camera_mode = 0;

    Value::Array per_gun;
    Value::Array silent;
    uint64_t baked = 0;
    for (const game::GunSpec& gun : game::gun_catalog().guns) {
        weapons_of(game).gun.shots.clear();
        weapons_of(game).gun_effects.list.particles.clear();
        give(game, gun);
        const float p0 = player_of(game).pitch;
        hold(game, kTriggerHold, gun_hold_ticks(gun.spin_up));
        hold(game, kTriggerFire, 1);
        hold(game, kTriggerNone, 3);
        const auto& fx = weapons_of(game).gun_effects.list.particles;
        const uint64_t rounds = weapons_of(game).gun.shots.size();
        const uint64_t glow = uint64_t(std::count_if(fx.begin(), fx.end(), [](const game::EffectParticle& p) {
            return p.material == game::kGlowParticle;
        }));
        per_gun.push_back(Value(Value::Object{
            {"id", Value(gun.id)},
            {"rounds", Value(rounds)},
            {"fx", Value(uint64_t(fx.size()))},
            {"glow_fx", Value(glow)},
            {"kick_deg", finite_or_null((player_of(game).pitch - p0) * base::kDegreesPerRadian)}}));
        if (rounds == 0) silent.push_back(Value(gun.id));
        reset_handling(game, 0.0f);
        if (gun.model) {
            const auto& models = models::animated_models();
            baked += std::any_of(models.begin(), models.end(),
                                 [&](const models::Model& m) { return m.id == *gun.model; })
                         ? 1
                         : 0;
        }
    }

    GunsProbe out;
    equip_probe_gun(game, "service-pistol");
    out.shots.push_back(capture(game, world, draw, "guns-hip-pistol"));

    {
        const game::PlayerView view = game::player_view(player_of(game), avatar_of(game), world);
        const auto puffs =
            smoke_fan({view.eye.x, view.eye.y, view.eye.z}, {view.target.x, view.target.y, view.target.z});
        for (const auto& p : puffs)
            game::emit_shot_effect(weapons_of(game).gun_effects.list, {p[0], p[1], p[2]}, glm::vec3(0.0f),
                                   0.22f, {0.78f, 0.77f, 0.74f}, 0.7f, 4.0f);
        for (game::EffectParticle& p : weapons_of(game).gun_effects.list.particles)
            p.age = 0.35f;
        out.shots.push_back(capture(game, world, draw, "guns-smoke"));
    }

    equip_probe_gun(game, "kalash");
    hold(game, kTriggerAim, 20);
    out.shots.push_back(capture(game, world, draw, "guns-aimed-rifle"));

    equip_probe_gun(game, "hunting-rifle");
    hold(game, kTriggerAim, 20);
    out.shots.push_back(capture(game, world, draw, "guns-scope"));

    equip_probe_gun(game, "blunderbuss");
    out.shots.push_back(capture(game, world, draw, "guns-flash-before"));
    hold(game, kTriggerFire, 1);
    for (int i = 0; i < 30 && weapons_of(game).gun.shots.empty(); ++i)
        hold(game, kTriggerNone, 1);
    out.shots.push_back(capture(game, world, draw, "guns-flash"));

    equip_probe_gun(game, "belt-lmg");
    player_of(game).camera_mode = 1;
    for (int i = 0; i < 12; ++i) {
        hold(game, kTriggerFire, 1);
        fly_shots(game, world);
    }
    out.shots.push_back(capture(game, world, draw, "guns-third-person-lmg"));
    player_of(game).camera_mode = 0;

    equip_probe_gun(game, "rocket-launcher");
    player_of(game).pitch = -0.6f;
    const uint64_t edits_before = world.collect_edits().size();
    hold(game, kTriggerFire, 1);
    uint64_t blast_tick = 300;
    for (uint64_t m = 1; m <= 300 && !weapons_of(game).gun.shots.empty(); ++m) {
        fly_shots(game, world);
        if (weapons_of(game).gun.shots.empty()) blast_tick = m - 1;
    }
    for (int i = 0; i < 4; ++i)
        fly_shots(game, world);
    out.shots.push_back(capture(game, world, draw, "guns-rocket-blast"));
    const uint64_t edits_after = world.collect_edits().size();

    Value::Object summary;
    summary.emplace("guns", Value(uint64_t(per_gun.size())));
    summary.emplace("silent_guns", Value(std::move(silent)));
    summary.emplace("baked_models", Value(baked));
    summary.emplace("rocket_blast_tick", blast_tick < 300 ? Value(blast_tick) : Value(nullptr));
    summary.emplace("rocket_blocks_broken", Value(edits_after - std::min(edits_after, edits_before)));
    summary.emplace("per_gun", Value(std::move(per_gun)));
    out.summary = Value(std::move(summary));
    return out;
}

namespace {

// Every render of the scene is taken at this clock.
constexpr float kGunClock = 14.0f;
constexpr double kChanged = 6.0;

double report_number(const Value* v) {
    if (!v) return 0.0;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return double(*i);
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    return 0.0;
}

const Value* member_of(const Value* v, std::string_view key) {
    return v && v->as_object() ? v->find(key) : nullptr;
}

std::string compact_or_null(const Value* v) {
    return v ? base::json::to_compact(*v) : std::string("null");
}

}  // namespace

FrameLight frame_light(std::span<const uint8_t> rgba) {
    const uint64_t n = rgba.size() / 4;
    FrameLight out;
    if (n == 0) return out;
    double sum = 0.0;
    uint64_t hot = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
        sum += 0.2126 * r + 0.7152 * g + 0.0722 * b;
        if (r > 230 && g > 150) ++hot;
    }
    out.luminance = sum / double(n);
    out.hot_share = double(hot) / double(n);
    return out;
}

std::vector<double> frame_pixel_diffs(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t n = std::min(a.size(), b.size()) / 4;
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::abs(int(a[4 * i + c]) - int(b[4 * i + c])));
        out[i] = double(d);
    }
    return out;
}

std::vector<double> changed_pixel_diffs(std::span<const double> diffs) {
    std::vector<double> out;
    for (double d : diffs)
        if (d > kChanged) out.push_back(d);
    return out;
}

Value smoke_measure(std::span<const uint8_t> before, std::span<const uint8_t> smoke) {
    const std::vector<double> d = frame_pixel_diffs(before, smoke);
    const std::vector<double> changed = changed_pixel_diffs(d);
    double peak = 0.0;
    for (double v : changed)
        peak = std::max(peak, v);
    uint64_t soft = 0, solid = 0;
    for (double v : changed) {
        if (v < 0.5 * peak) ++soft;
        if (v >= 0.9 * peak) ++solid;
    }
    const double n = double(std::max<size_t>(changed.size(), 1));
    const uint64_t pixels = smoke.size() / 4;
    std::array<double, 3> rgb{};
    uint64_t count = 0;
    for (size_t i = 0; i < std::min<size_t>(d.size(), pixels); ++i)
        if (d[i] > kChanged) {
            for (int c = 0; c < 3; ++c)
                rgb[c] += smoke[4 * i + c];
            ++count;
        }
    const double m = double(std::max<uint64_t>(count, 1));
    return Value(Value::Object{
        {"changed_share", finite_or_null(pixels ? double(changed.size()) / double(pixels) : 0.0)},
        {"peak_diff", finite_or_null(peak)},
        {"soft_share", finite_or_null(double(soft) / n)},
        {"solid_share", finite_or_null(double(solid) / n)},
        {"mean_rgb", Value(Value::Array{finite_or_null(rgb[0] / m), finite_or_null(rgb[1] / m),
                                        finite_or_null(rgb[2] / m)})}});
}

double smoke_number(const Value& report, std::string_view key) {
    return report_number(member_of(member_of(&report, "smoke"), key));
}

Result<void> check_gun_report(const Value& report) {
    const Value* silent = report.find("silent_guns");
    if (!silent || !silent->as_array() || !silent->as_array()->empty())
        return fail("Guns that did not fire: " + compact_or_null(silent));
    const Value* views = report.find("views");
    const double flash = report_number(member_of(member_of(views, "guns-flash"), "hot_share"));
    const double before = report_number(member_of(member_of(views, "guns-flash-before"), "hot_share"));
    if (!(flash > before)) return fail("No muzzle flash on screen: " + compact_or_null(views));
    const Value* smoke = report.find("smoke");
    const Value* changed = member_of(smoke, "changed_share");
    const bool is_number = changed && (std::holds_alternative<double>(changed->data) ||
                                       std::holds_alternative<uint64_t>(changed->data) ||
                                       std::holds_alternative<int64_t>(changed->data));
    if (!is_number || !(report_number(changed) > 0.003) || !(smoke_number(report, "soft_share") > 0.3) ||
        !(smoke_number(report, "solid_share") < 0.2))
        return fail("Smoke is not a soft puff: " + compact_or_null(smoke));
    return {};
}

Result<Value> run_gun_views_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The gun views need the GPU context and the probe world");
    gpu::StreamingUpdate harvest = ctx.take_harvest();
    if (auto warm = drain_uploads(ctx, overview_camera(*ctx.world), 0.0f, harvest); !warm)
        return fail(std::move(warm.error()));
    GunsProbe probe = run_guns_probe(*ctx.world, ctx.options.player_actors);
    Value::Object o = std::move(*probe.summary.as_object());
    Value::Object views;
    std::optional<std::vector<uint8_t>> hip;
    for (const GunShot& shot : probe.shots) {
        gpu::StreamingUpdate none;
        auto frame = render_probe_frame(ctx, shot.actors.camera, kGunClock, none, shot.actors.parts,
                                        shot.actors.instances);
        if (!frame) return fail(std::move(frame.error()));
        auto colour = read_back(ctx, false);
        if (!colour) return fail(std::move(colour.error()));
        const FrameLight light = frame_light(*colour);
        if (shot.name == "guns-hip-pistol") hip = *colour;
        if (shot.name == "guns-smoke" && hip) o.insert_or_assign("smoke", smoke_measure(*hip, *colour));
        auto coverage = save_probe_shot(ctx, shot.name);
        if (!coverage) return fail(std::move(coverage.error()));
        views.insert_or_assign(std::string(shot.name),
                               Value(Value::Object{{"coverage", finite_or_null(*coverage)},
                                                   {"parts", Value(uint64_t(shot.actors.parts.size()))},
                                                   {"luminance", finite_or_null(light.luminance)},
                                                   {"hot_share", finite_or_null(light.hot_share)},
                                                   {"render", diag::write_render_stats(*frame)}}));
    }
    o.insert_or_assign("views", Value(std::move(views)));
    Value report(std::move(o));
    if (auto c = check_gun_report(report); !c) return fail(std::move(c.error()));
    return report;
}

}  // namespace mf::probe
