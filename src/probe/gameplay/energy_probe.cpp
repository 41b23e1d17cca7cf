#include "probe/gameplay/energy_probe.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "base/panic.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/creatures/creatures_view.h"
#include "game/gadgets/gadgets_view.h"
#include "game/items/items_view.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/items/pocket_moves.h"
#include "game/tick.h"
#include "game/tick_rows.h"
#include "game/weapons/weapons_view.h"
#include "models/held/energy_models.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

// The tick inputs of the runs: the use (right) button held or pressed, the alternate (left) held.
enum class Press : uint8_t { Rest, Hold, Press, HoldAim, PressAim };

void run_tick(game::Game& game, world::World& world, Press p) {
    game::FrameInput in;
    in.use_held = p != Press::Rest;
    in.use_key = p == Press::Press || p == Press::PressAim;
    in.attack_held = p == Press::HoldAim || p == Press::PressAim;
    game::game_tick(game, world, in);
}

void run_ticks(game::Game& game, world::World& world, Press p, int n) {
    for (int i = 0; i < n; ++i)
        run_tick(game, world, p);
}

std::array<uint8_t, 3> colour_of(size_t index) {
    const game::EnergyWeapon& w = game::energy_catalog().weapons.at(index);
    return {game::srgb_byte(std::min(w.rgb[0], 1.0f)), game::srgb_byte(std::min(w.rgb[1], 1.0f)),
            game::srgb_byte(std::min(w.rgb[2], 1.0f))};
}

const char* family_name(game::EnergyFamily f) {
    static constexpr const char* kNames[] = {"Beam",   "Pulse",         "Plasma", "Rail",     "Arc",
                                             "Charge", "Disintegrator", "Cryo",   "Graviton", "Scatter"};
    const auto i = static_cast<size_t>(f);
    return i < 10 ? kNames[i] : "Unknown";
}

}  // namespace

game::GameHandle step_energy_probe(world::World& world, uint16_t item, bool rear) {
    game::GameHandle game = game::make_game(world, true);
    game::select_bar_slot(items_of(*game), {1, 0});
    creatures_of(*game).creatures.clear();
    creatures_of(*game).hostiles.clear();
    player_of(*game).camera_mode = rear ? 1 : 0;
    player_of(*game).pitch = -0.18f;
    game::Pockets& pack = game::pack_in_use(items_of(*game), player_of(*game).mode);
    game::Pockets trial = pack;
    if (game::add_to_pack(trial, item, 1, 0, game::kPackSlots) == 0) pack = std::move(trial);
    game::set_bar_slot(items_of(*game), player_of(*game), item, 0);
    // A full pack keeps no copy, yet the weapon still goes into the first bar cell.
    if (game::held_item(items_of(*game), player_of(*game).mode) != item) {
        game::set_pack_slot(items_of(*game), player_of(*game).mode, 0, item, 1);
        items_of(*game).selected = 0;
    }
    run_ticks(*game, world, Press::Rest, 30);
    return game;
}

EnergyShot prepare_energy_probe(std::string_view name, const game::Game& game, const world::World& world,
                                std::array<uint8_t, 3> colour, PlayerActorsFn draw) {
    EnergyShot shot;
    shot.name = name;
    shot.colour = colour;
    if (draw) shot.base = draw(game, world);
    shot.full = shot.base;
    // The effect pieces go last, so that the base lists are the full lists without their tail.
    const game::EnergyVfxView energy =
        game::energy_vfx_view(weapons_of(game), player_of(game), game_clock(game),
                              game::held_item(items_of(game), player_of(game).mode), avatar_of(game).speed,
                              [&] { return game::fist_item_frame(game); });
    game::energy_parts(weapons_of(game), energy, shot.full.parts, shot.full.instances);
    game::gadget_parts(gadgets_of(game),
                       game::gadget_draw_view(player_of(game), game_clock(game), energy.held, energy.muzzle,
                                              game::eye_position(game), avatar_of(game).gliding),
                       shot.full.parts, shot.full.instances);
    if (shot.full.parts.size() < shot.base.parts.size()) panic("the full list holds the effect pieces");
    return shot;
}

EffectComparison compare_effect_frames(std::span<const uint8_t> a, std::span<const uint8_t> b,
                                       std::array<uint8_t, 3> colour) {
    EffectComparison out;
    const uint64_t pixels = std::min(a.size(), b.size()) / 4;
    if (pixels == 0) return out;
    const double tr = colour[0], tg = colour[1], tb = colour[2];
    const double ts = std::max(tr + tg + tb, 1.0);
    uint64_t changed = 0, brightened = 0, matches = 0;
    double luminance = 0.0;
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &a[4 * i];
        const uint8_t* q = &b[4 * i];
        if (std::abs(int(q[0]) - int(p[0])) > 24 || std::abs(int(q[1]) - int(p[1])) > 24 ||
            std::abs(int(q[2]) - int(p[2])) > 24)
            ++changed;
        if ((int(q[0]) + q[1] + q[2]) - (int(p[0]) + p[1] + p[2]) > 60) ++brightened;
        const double s = std::max(double(q[0]) + q[1] + q[2], 1.0);
        const double dr = q[0] / s - tr / ts, dg = q[1] / s - tg / ts, db = q[2] / s - tb / ts;
        if (std::sqrt(dr * dr + dg * dg + db * db) < 0.12 && std::max({q[0], q[1], q[2]}) > 150) ++matches;
        luminance += 0.2126 * q[0] + 0.7152 * q[1] + 0.0722 * q[2];
    }
    const double n = static_cast<double>(pixels);
    out.changed = double(changed) / n;
    out.brightened = double(brightened) / n;
    out.colour_share = double(matches) / n;
    out.luminance = luminance / n;
    out.measured = true;
    return out;
}

EnergyProbe energy_game_probe(world::World& world, PlayerActorsFn draw) {
    const auto& catalogue = game::energy_catalog().weapons;
    Value::Object weapons;
    for (uint16_t item = game::kFirstEnergy + 2; item <= game::kLastEnergy; item += 10) {
        const game::EnergyWeapon& W = catalogue.at(item - game::kFirstEnergy);
        game::GameHandle g = step_energy_probe(world, item, false);
        uint64_t bolts = 0;
        float heat = 0.0f;
        std::optional<float> overheat;
        for (uint32_t i = 0; i < 900; ++i) {
            Press input = i % 30 == 0 ? Press::Press : Press::Hold;
            if (W.family == game::EnergyFamily::Charge && i % 90 >= 80) input = Press::Rest;
            const size_t before = weapons_of(*g).energy_bolts.size();
            run_tick(*g, world, input);
            const size_t after = weapons_of(*g).energy_bolts.size();
            if (after > before) bolts += after - before;
            if (i == 59) heat = weapons_of(*g).energy_charge.at(W.index);
            if (weapons_of(*g).energy_overheated.at(W.index)) {
                overheat = static_cast<float>(i) / 60.0f;
                break;
            }
        }
        weapons.emplace(
            W.id,
            Value(Value::Object{{"family", Value(family_name(W.family))},
                                {"bolts_launched", Value(bolts)},
                                {"heat_after_1s", finite_or_null(heat)},
                                {"overheats_after_s", overheat ? finite_or_null(*overheat) : Value(nullptr)},
                                {"trails", Value(uint64_t(weapons_of(*g).energy_beams.size()))},
                                {"marks", Value(uint64_t(weapons_of(*g).energy_scorches.size()))}}));
    }

    EnergyProbe out;
    // A beam in first person, aimed.
    game::GameHandle beam = step_energy_probe(world, game::kFirstEnergy, false);
    run_tick(*beam, world, Press::PressAim);
    run_ticks(*beam, world, Press::HoldAim, 40);
    EnergyShot beam_shot = prepare_energy_probe("energy-beam-first", *beam, world, colour_of(0), draw);
    uint64_t beam_lights = 0;
    for (const world::ShapeInstance& i : beam_shot.full.instances)
        if (world::instance_light(i).kind >= 6) ++beam_lights;
    out.views.push_back(std::move(beam_shot));

    game::GameHandle plasma = step_energy_probe(world, game::kFirstEnergy + 20, true);
    run_tick(*plasma, world, Press::Press);
    run_ticks(*plasma, world, Press::Hold, 18);
    out.views.push_back(prepare_energy_probe("energy-plasma-rear", *plasma, world, colour_of(20), draw));

    game::GameHandle rail = step_energy_probe(world, game::kFirstEnergy + 30, true);
    run_ticks(*rail, world, Press::HoldAim, 20);
    run_tick(*rail, world, Press::PressAim);
    run_ticks(*rail, world, Press::HoldAim, 3);
    out.views.push_back(prepare_energy_probe("energy-rail-rear", *rail, world, colour_of(30), draw));

    game::GameHandle grapple = step_energy_probe(world, game::kFirstGadget, true);
    player_of(*grapple).pitch = -0.5f;
    run_tick(*grapple, world, Press::Press);
    run_ticks(*grapple, world, Press::Hold, 40);
    const int32_t hook = gadgets_of(*grapple).grapple.state;
    out.views.push_back(prepare_energy_probe("energy-grapple-rear", *grapple, world, {243, 203, 124}, draw));

    game::GameHandle blink = step_energy_probe(world, game::kFirstGadget + 1, false);
    const glm::vec3 p0 = player_of(*blink).position;
    run_tick(*blink, world, Press::Press);
    const glm::vec3 p1 = player_of(*blink).position;

    Value::Object report;
    report.emplace("weapons", Value(std::move(weapons)));
    report.emplace("catalog_weapons", Value(uint64_t{100}));
    report.emplace("gadgets", Value(uint64_t{11}));
    report.emplace("baked_models", Value(uint64_t(models::load_energy_models().size())));
    report.emplace("beam_lights", Value(beam_lights));
    report.emplace("grapple_hooked", Value(hook != -2 && hook != -1));
    report.emplace("teleport_blink_m", finite_or_null(glm::length(p1 - p0)));
    out.report = Value(std::move(report));
    return out;
}

Result<Value> run_energy_probe(ProbeContext& ctx) {
    if (!ctx.world) return fail("The energy scene needs the probe world");
    EnergyProbe probe = energy_game_probe(*ctx.world, ctx.options.player_actors);
    if (!ctx.has_gpu()) return probe.report;
    Value::Object views;
    for (const EnergyShot& shot : probe.views) {
        gpu::StreamingUpdate none;
        auto a = render_probe_frame(ctx, shot.base.camera, 12.0f, none, shot.base.parts, shot.base.instances);
        if (!a) return fail(std::move(a.error()));
        auto without = read_back(ctx, false);
        if (!without) return fail(std::move(without.error()));
        auto b = render_probe_frame(ctx, shot.full.camera, 12.0f, none, shot.full.parts, shot.full.instances);
        if (!b) return fail(std::move(b.error()));
        auto with = read_back(ctx, false);
        if (!with) return fail(std::move(with.error()));
        const EffectComparison c = compare_effect_frames(*without, *with, shot.colour);
        if (auto saved = save_probe_shot(ctx, shot.name); !saved) return fail(std::move(saved.error()));
        auto share = [&](double v) { return c.measured ? finite_or_null(v) : Value(nullptr); };
        views.emplace(
            std::string(shot.name),
            Value(Value::Object{
                {"parts", Value(uint64_t(shot.full.parts.size() + shot.full.instances.size()))},
                {"effect_parts", Value(uint64_t(shot.full.parts.size() + shot.full.instances.size() -
                                                shot.base.parts.size() - shot.base.instances.size()))},
                {"luminance", share(c.luminance)},
                {"weapon_colour_share", share(c.colour_share)},
                {"pixels_changed_by_effects", share(c.changed)},
                {"pixels_brightened_by_effects", share(c.brightened)}}));
    }
    Value::Object o = std::move(*probe.report.as_object());
    o.insert_or_assign("views", Value(std::move(views)));
    return Value(std::move(o));
}

}  // namespace mf::probe
