#include "app/play/hud_frame.h"

#include <algorithm>
#include <cmath>

#include "app/window/i18n.h"
#include "base/num.h"
#include "game/actions/actions_view.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/creatures/creatures_view.h"
#include "game/gadgets/gadgets_view.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pocket_moves.h"
#include "game/shell.h"
#include "game/ships/ships_view.h"
#include "game/spacecraft/spacecraft_view.h"
#include "game/surroundings/surroundings_view.h"
#include "game/vehicles/vehicles_view.h"
#include "game/weapons/weapons_view.h"
#include "gpu/frame/frame.h"
#include "save/map.h"
#include "ui/hud/hud_panels.h"
#include "world/core/block.h"
#include "world/relief/finite_map.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

// The vessel the player is on, for the ship panel.
ui::ShipReadout ship_readout(const game::Game& game) {
    const game::ShipPanelModel m = game::ship_panel_model(ships_of(game));
    ui::ShipReadout r;
    r.visible = m.shown;
    static constexpr game::Slot kItems[4] = {game::item::Rowboat, game::item::Sloop, game::item::Cog,
                                             game::item::Galleon};
    r.panel = {game::translated_item_name(kItems[std::min<uint8_t>(m.vessel, 3)]),
               m.hull,
               m.sections,
               m.flash,
               m.fire,
               m.flooding,
               m.speed,
               m.vessel,
               m.notch,
               m.anchored,
               m.at_helm};
    return r;
}

// The craft the player pilots or rides, for the craft panel.
ui::CraftReadout craft_readout(const game::Game& game) {
    const game::CraftHudPanel p = game::craft_hud_panel(spacecraft_of(game), player_of(game).position.y);
    ui::CraftReadout r;
    r.visible = p.present;
    r.seated = p.piloting;
    r.name = p.name;
    r.class_name = p.class_name;
    r.length = p.length;
    r.sections = {p.sections[0], p.sections[1], p.sections[2]};
    r.hull = p.hull;
    r.alarm = p.hit_flash;
    r.speed = p.speed;
    r.altitude = p.altitude;
    r.vertical_speed = p.climb;
    r.throttle = p.throttle;
    r.heat = p.heat;
    r.air = p.air;
    r.gear_down = p.gear;
    r.landed = p.landed;
    r.ramp_down = p.ramp;
    if (p.warning) r.warning = std::string(*p.warning);
    return r;
}

ui::VehicleReadout vehicle_readout(const game::Game& game, double time) {
    const game::VehicleHud h = game::vehicle_hud(vehicles_of(game), player_of(game));
    ui::VehicleReadout r;
    r.prompt = h.prompt;
    r.card_shown = h.riding;
    if (h.riding)
        r.card = ui::vehicle_card(
            {h.name, h.driver, h.gear, h.air, h.speed, h.health, h.has_fuel, h.fuel, h.boost, h.gauge_key,
             h.gauge, h.altitude, h.height, h.climb, h.lights, h.warning, h.flash},
            time);
    return r;
}

}  // namespace

namespace {

constexpr float kHeadDepth = 1.61f;
constexpr float kFullBreath = 10.0f;

std::optional<ui::QuicksandView> quicksand_view(const game::Game& game) {
    const game::QuicksandCapture& q = avatar_of(game).quicksand;
    if (q.state == 2) return std::nullopt;
    ui::QuicksandView v;
    const bool exhausted = player_of(game).stamina + 0.0001f < 0.14f;
    v.state = exhausted ? 1 : 0;
    v.sink = std::min(q.depth / kHeadDepth, 1.0f);
    v.head_under = q.depth >= kHeadDepth;
    v.pull_window = std::clamp(1.0f - q.prompt_time / 1.35f, 0.0f, 1.0f);
    v.grip = std::clamp(q.progress, 0.0f, 1.0f);
    v.head_under_in = std::max((kHeadDepth - q.depth) / 0.0536667f, 0.0f);
    v.sink_rate = q.pull;
    v.breath = std::clamp(avatar_of(game).breath / kFullBreath, 0.0f, 1.0f);
    v.stamina = player_of(game).stamina;
    v.pull_cost = 0.14f;
    v.key = q.pull > 0.9f && !exhausted ? q.prompt : 255;
    return v;
}

// The readout of the firearm in hand: rounds, reserve, fire mode, reload progress and reticle.
std::optional<ui::HudGun> gun_readout(const game::Game& game) {
    const game::Player& player = player_of(game);
    const game::ItemsState& items = items_of(game);
    const game::Slot held = game::held_item(items, player.mode);
    const game::GunSpec* gun = game::held_gun(player, held);
    if (!gun) return std::nullopt;
    const game::GunState& g = weapons_of(game).gun;
    const auto item = uint16_t(142 + gun->index);
    const auto it = g.rounds.find(item);
    const game::GunRounds r = it != g.rounds.end() ? it->second : game::GunRounds{};
    ui::HudGun out;
    out.gun_item = item;
    out.ammo_item = uint16_t(game::gun_ammo_item(*gun));
    out.gun_name = game::translated_item_name(item);
    out.ammo_name = game::translated_item_name(game::gun_ammo_item(*gun));
    for (char& c : out.ammo_name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    out.rounds = r.rounds;
    out.capacity = gun->magazine;
    out.loaded = game::gun_capacity(*gun, r.rounds);
    if (const auto reserve =
            game::pack_ammo_count(game::pack_in_use(items, player.mode), player.mode, *gun)) {
        out.reserve_finite = 1;
        out.reserve = *reserve;
    }
    out.modes = gun->modes.size();
    out.mode =
        gun->modes.empty() ? 0 : uint8_t(gun->modes[std::min<size_t>(r.mode_index, gun->modes.size() - 1)]);
    if (g.reload) {
        out.reloading = 1;
        out.reload = std::clamp(g.reload->elapsed / g.reload->duration, 0.0f, 1.0f);
    } else if (g.action_cycle_length > 0.0f && g.action_cycle_time > 0.0f) {
        out.cooldown = g.action_cycle_time / g.action_cycle_length;
    }
    out.reticle = ui::reticle_kind(gun->reticle);
    out.reticle_rgb = gun->reticle_color;
    out.spread = g.spread * base::kRadiansPerDegree;
    // The zoomed view angle: 68 degrees in first person, 63 from behind or in front.
    const float aim = hands_of(game).gun_aim;
    out.fov = (player.camera_mode == 0 ? 1.1868238f : 1.0995574f) * game::gun_zoom_scale(player, held, aim);
    out.aim = aim;
    out.hit = g.hit_marker;
    out.scoped = gun->scope ? 1 : 0;
    return out;
}

}  // namespace

std::string death_cause_text(const game::Game& game) {
    if (!avatar_of(game).fallen) return {};
    const game::Cause cause = avatar_of(game).fallen->cause;
    switch (cause.kind) {
        case game::FallCause::Impact:
            return translate("hud.death.impact");
        case game::FallCause::Drowned:
            return translate("hud.death.drowned");
        case game::FallCause::Rirarod:
            return lookup_translation("creatures.rirarod.death").value_or("Struck down by a Rirarod.");
        case game::FallCause::Thornhound:
            return lookup_translation("creatures.thornhound.death").value_or("Caught by a Thornhound.");
        case game::FallCause::Beast:
            return game::kind_death_text(cause.beast, current_language());
        case game::FallCause::Frozen:
            return translate("hud.death.frozen");
        case game::FallCause::Quicksand:
            return translate("hud.death.quicksand");
        case game::FallCause::Lava:
            return translate("hud.death.lava");
        case game::FallCause::Vacuum:
            return translate("hud.death.vacuum");
        case game::FallCause::Moon:
            return translate("hud.death.moon");
        case game::FallCause::Reentry:
            return translate("hud.death.reentry");
    }
    return {};
}

HudView build_hud_view(const game::Game& game) {
    HudView v;
    const game::Player& player = player_of(game);
    const game::ItemsState& items = items_of(game);
    const game::AvatarState& a = avatar_of(game);

    const uint8_t mode = static_cast<uint8_t>(player.mode) & 1;
    v.pack = items.pocket_sets.pockets[mode];
    v.selected = uint8_t(std::min<uint64_t>(items.selected, 8));
    for (size_t i = 0; i < 9; ++i) {
        const game::Stack& c = v.pack.at(i);
        v.bar_items[i] = c.empty() ? game::kEmptyHand : c.item;
    }
    v.pack_totals = game::tally_pockets(items.pocket_sets, mode);
    for (const game::Stack& r : items.pocket_sets.reserve)
        if (!r.empty() && r.item < game::kItemKinds)
            v.reserve_totals[r.item] =
                uint16_t(std::min<uint32_t>(uint32_t(v.reserve_totals[r.item]) + r.amount, 65535));
    std::copy_n(items.gain_stamps.begin(), std::min<size_t>(items.gain_stamps.size(), v.gain_stamps.size()),
                v.gain_stamps.begin());
    uint32_t wood = 0;
    for (size_t i = 0; i < 36; ++i) {
        const game::Stack& c = v.pack.at(i);
        if (!c.empty() &&
            (c.item == game::item::Log || c.item == game::item::Birch || c.item == game::item::Timber))
            wood += c.amount;
    }
    v.wood = uint16_t(std::min<uint32_t>(wood, 65535));

    v.health = player.health;
    v.stamina = player.stamina;
    v.mode = player.mode;
    v.camera_mode = player.camera_mode;
    v.flying = player.flying != 0;
    v.dead = !(player.health > 0.0f);
    v.finishing = player.paired_finish.has_value();
    v.kills = hands_of(game).kills;
    v.fallen = a.fallen.has_value();
    if (a.fallen) {
        v.fall_progress = game::collapse_share(*a.fallen);
        v.since_fall = a.fallen->elapsed;
        v.death_text = death_cause_text(game);
    }
    const game::Mining& m = hands_of(game).mining;
    if (m.item != game::kEmptyCell && m.needed > 0.0f)
        v.mining = std::clamp(m.elapsed / m.needed, 0.0f, 1.0f);
    v.tree_marker = game::tree_hud_marker(hands_of(game).felling);
    if (items.axe_help) v.tutorial = *items.axe_help;
    v.threat = !v.finishing && game::threat_flag(creatures_of(game), player);

    const game::AimRecord& aim = aim_of(game);
    v.aim_kind = aim.target_kind;
    v.aim_state = aim.state;
    v.aim_bar = aim.bar;
    v.aim_text = std::string(aim.text);
    if (const auto prompt = game::action_prompt(aim, a.plant_cover, a.cover_crouched))
        v.prompt = std::string(*prompt);
    const game::Slot held = game::held_item(items, player.mode);
    if (const auto hint = game::held_weapon_hint(game::held_gun(player, held), held))
        v.weapon_hint = std::string(*hint);

    if (!v.finishing && !v.dead) v.gun = gun_readout(game);
    if (items.furnace_open)
        if (const auto at = game::find_furnace(items.furnaces, items.furnace_cell))
            v.furnace = game::furnace_view(items.furnaces[*at]);
    v.quicksand = quicksand_view(game);
    return v;
}

void fill_hud_snapshot(ui::FrameSnapshot& snapshot, const game::Game& game, const world::World&) {
    const HudView v = build_hud_view(game);
    const game::AvatarState& a = avatar_of(game);
    snapshot.health = v.health;
    snapshot.stamina = v.stamina;
    snapshot.dreamer = v.mode == game::GameMode::Dreamer;
    snapshot.finisher = v.finishing;
    snapshot.dead = v.fallen;
    if (v.fallen) {
        snapshot.since_death = v.since_fall;
        snapshot.death_cause = v.death_text;
    }

    ui::HudFrame& h = snapshot.hud;
    h.dreamer = snapshot.dreamer;
    h.flying = v.flying;
    h.swimming = player_of(game).submerged != 0;
    h.rowing = game::player_rowing(game);
    {
        const game::SpacecraftState& sc = spacecraft_of(game);
        // Getting in and out of a vehicle counts: the ride moves the body then, not the player.
        const game::VehiclesState& v = vehicles_of(game);
        h.at_controls = v.vehicle_seat.has_value() || v.boarding.stage != game::BoardingStage::None ||
                        sc.craft_piloted.has_value() || sc.rocket.has_value();
    }
    h.murk = player_of(game).head_under != 0 && a.in_marsh_water != 0;
    h.danger = !snapshot.dreamer;
    h.health = v.health;
    h.stamina = v.stamina;
    h.breath = std::clamp(a.breath / kFullBreath, 0.0f, 1.0f);
    h.breath_shown = player_of(game).head_under != 0 || a.breath < kFullBreath;
    h.heat = a.in_lava ? 1.0f : std::clamp(a.burn_flash, 0.0f, 1.0f);

    if (v.aim_kind == 2) {
        // The aim names its block in the interface language ("Scorched earth", not the variant).
        h.target = ui::HudTarget{0, 0.0f, v.aim_text};
    } else if (v.aim_kind == 0 || v.aim_kind == 1) {
        h.target = ui::HudTarget{1, v.aim_state == 1 ? v.aim_bar : 1.0f, v.aim_text};
    }
    if (v.mining) h.mining.fraction = *v.mining;
    // A tree under the axe shows its felling on the same bar, through the marker's packed value.
    if (v.tree_marker) h.mining.value = v.tree_marker->value;

    // The clock keeps the game's time of day; the day count joins with the sky's calendar.
    const uint16_t minute = uint16_t(game_clock_minutes(game) % 1440);
    h.clock = ui::HudClock{1, float(minute) / 1440.0f, minute};

    for (size_t i = 0; i < 9; ++i) {
        const game::Stack& c = v.pack.at(i);
        h.bar_items[i] = v.bar_items[i];
        h.pack_bar[i] = c.empty() ? std::pair<int16_t, uint16_t>{-1, 0}
                                  : std::pair<int16_t, uint16_t>{int16_t(c.item), c.amount};
    }
    h.wood = v.wood;
    h.selected = v.selected;
    const game::Slot held = h.bar_items[h.selected];
    h.held_name = held == game::kEmptyHand ? std::string() : game::translated_item_name(held);
    h.held_slot = std::string(game::slot_name(held));
    if (const game::ArsenalWeapon* w = game::arsenal_weapon(held)) {
        static constexpr std::array<const char*, 4> rigs = {"sword", "spear", "bow", "shield"};
        h.held_rig = rigs[size_t(w->rig)];
    }
    h.quicksand = v.quicksand;
    h.gun = v.gun;
    // The action prompt comes first; with nothing to prompt, a weapon in hand names its controls.
    if (v.prompt || v.weapon_hint) h.hint_override = v.prompt ? *v.prompt : *v.weapon_hint;
    h.threat = v.threat;
}

std::optional<ui::HatchetObjectiveView> hatchet_objective_view(const game::Game& game,
                                                               const world::World& world,
                                                               const ui::Rect& screen) {
    const game::ItemsState& items = items_of(game);
    if (!items.hatchet_targets || items.axe_help) return std::nullopt;
    const game::HatchetObjective& o = items.hatchet_objective;
    ui::HatchetObjectiveView v;
    for (size_t i = 0; i < v.goals.size(); ++i)
        v.goals[i] = {o.goals[i].item, o.goals[i].count, std::string(o.goals[i].hint)};
    v.can_craft = o.can_craft;
    v.targets = o.target_count;
    // The list was sorted when searched; the player has moved since, so the nearest is found again.
    const glm::vec3 pos = player_of(game).position;
    const game::HatchetTarget* nearest = nullptr;
    float best = 0.0f;
    for (const game::HatchetTarget& t : *items.hatchet_targets) {
        const glm::vec3 d = glm::vec3(t.position[0], t.position[1], t.position[2]) - pos;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!nearest || d2 < best) nearest = &t, best = d2;
    }
    if (nearest && screen.width() > 0.0f && screen.height() > 0.0f) {
        // The frame's own camera, so the ring sits on the prop as drawn.
        const game::Camera view = game::frame_camera(game, world, gpu::SceneInput{}.fov_y);
        const glm::mat4 vp =
            gpu::camera_projection(view.fov, uint32_t(screen.width()), uint32_t(screen.height())) *
            gpu::camera_view(view.eye, view.target);
        const glm::vec4 clip =
            vp * glm::vec4(nearest->position[0], nearest->position[1] + 0.15f, nearest->position[2], 1.0f);
        // Behind the eye the division mirrors the point; the arrow should point the way to turn.
        const float inv = std::fabs(clip.w) > 1e-6f ? 1.0f / std::fabs(clip.w) : 0.0f;
        v.nearest =
            ui::HatchetObjectiveView::Pointer{{screen.x0 + (clip.x * inv * 0.5f + 0.5f) * screen.width(),
                                               screen.y0 + (clip.y * inv * 0.5f + 0.5f) * screen.height()},
                                              clip.w > 1e-4f,
                                              std::sqrt(best)};
    }
    return v;
}

std::optional<ui::WaypointView> navigation_waypoint_view(const game::Game& game, const world::World& world,
                                                        const save::MapState& map, const ui::Rect& screen) {
    if (!map.route) return std::nullopt;
    const glm::vec3 pos = player_of(game).position;
    std::array<float, 2> target = *map.route;
    if (world.kind() == world::WorldKind::Biomes && !world::map_limit_enabled(world.seed()))
        target = ui::nearest_copy(target, {pos.x, pos.z});
    const float ground = float(
        world::world_height_at(world, int32_t(std::floor(target[0])), int32_t(std::floor(target[1]))));
    const game::PlayerView view = game::player_view(player_of(game), avatar_of(game), world);
    const glm::mat4 vp = gpu::camera_projection(1.2f, uint32_t(screen.width()), uint32_t(screen.height())) *
                         gpu::camera_view(view.eye, view.target);
    const glm::vec4 clip = vp * glm::vec4(target[0], ground + 1.6f, target[1], 1.0f);
    ui::WaypointView w;
    w.route = *map.route;
    w.in_front = clip.w > 1e-4f;
    const float inv = std::fabs(clip.w) > 1e-6f ? 1.0f / clip.w : 0.0f;
    w.projected = {screen.x0 + (clip.x * inv * 0.5f + 0.5f) * screen.width(),
                   screen.y0 + (clip.y * inv * 0.5f + 0.5f) * screen.height()};
    for (const save::Marker& m : map.markers)
        if (std::hypot(m.x - (*map.route)[0], m.z - (*map.route)[1]) < 0.5f) {
            w.icon = m.icon;
            w.label = m.label;
            break;
        }
    w.distance = std::hypot(target[0] - pos.x, target[1] - pos.z);
    return w;
}

void draw_game_panels(const ui::UiState& ui, ui::UiContext& ctx, const game::Game& game,
                      const world::World& world, const save::MapState* map) {
    const ui::Rect screen = ui::screen_rect(ctx);
    if (map)
        if (const auto w = navigation_waypoint_view(game, world, *map, screen))
            ui::draw_navigation_waypoint(ui, ctx, *w);
    const glm::vec3 pos = player_of(game).position;
    // High up, away from home or at a rocket's helm the flight card shows the surroundings.
    if (world.kind() != world::WorldKind::Hell) {
        const game::PlayerReadout climate = game::update_player_climate(game, world.kind());
        ui::SpaceReadout space;
        space.on_moon = world.kind() == world::WorldKind::Moon || game::in_lunar_region(pos);
        space.altitude = climate.altitude;
        space.speed = climate.speed;
        space.vertical_speed = climate.vertical_speed;
        space.temperature = climate.temperature;
        space.vacuum = climate.air_hazard;
        space.moon_distance = climate.above_moon;
        space.fuel_shown = climate.piloting;
        space.fuel_seconds = climate.rocket_fuel;
        space.coal = climate.count;
        space.oxygen = std::clamp(avatar_of(game).air_supply, 0.0f, 1.0f);
        space.visible = climate.show || space.oxygen < 1.0f;
        if (const auto k = game::rocket_hud_panel(spacecraft_of(game)))
            space.rocket = ui::RocketReadout{
                k->ground_known, k->ground_distance, k->power, k->hull, k->burning, k->tilt, k->chute};
        ui::draw_space_panel(ui, ctx, space);
        ui::draw_ship_panel(ui, ctx, ship_readout(game));
        ui::draw_craft_panel(ui, ctx, craft_readout(game));
        ui::draw_vehicle_panel(ui, ctx, vehicle_readout(game, ctx.time));
    }
    // An energy weapon or gadget in hand: its reticle in its family's style, its heat and charge.
    const game::Player& player = player_of(game);
    const game::EnergyHudState panel = game::gadget_hint_text(
        weapons_of(game), {game::held_item(items_of(game), player.mode), player.health, player.camera_mode},
        game::gadget_panel(gadgets_of(game), avatar_of(game).gliding != 0));
    if (panel.shown) {
        ui::EnergyReadout e;
        e.visible = true;
        e.style = panel.icon;
        e.colour = panel.colour;
        e.venting = panel.weapon_overheated != 0;
        e.active = panel.active != 0;
        e.heat = panel.heat;
        if (panel.has_meter) e.gauge = panel.meter;
        if (panel.charging) e.charge = panel.charge_fraction;
        e.aim = panel.aim;
        e.spread = panel.spread;
        e.hint = panel.hint;
        ui::draw_energy_reticle(ui, ctx, e);
    }
}

}  // namespace mf::app
