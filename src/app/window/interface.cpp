#include "app/window/interface.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/play/audio_frame.h"
#include "app/play/hud_frame.h"
#include "app/play/open_world.h"
#include "app/play/teleport.h"
#include "app/window/app.h"
#include "app/window/graphics.h"
#include "app/window/i18n.h"
#include "app/window/window.h"
#include "app/worlds/saves.h"
#include "app/worlds/thumbnail.h"
#include "app/worlds/trips.h"
#include "app/worlds/world_loader.h"
#include "base/log.h"
#include "base/switches.h"
#include "game/actions/actions_view.h"
#include "game/avatar/avatar_view.h"
#include "game/commands/commands_view.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/new_game.h"
#include "game/shell.h"
#include "game/tick.h"
#include "game/vehicles/vehicles_view.h"
#include "game/weapons/weapons_view.h"
#include "gpu/screen/ui_texture_filter.h"
#include "launcher/controller.h"
#include "launcher/pages/update_screen.h"
#include "launcher/service/requests.h"
#include "launcher/update/update_check.h"
#include "save/session.h"
#include "save/settings.h"
#include "save/store.h"
#include "save/worlds.h"
#include "sky/planets.h"
#include "sky/weather_commands.h"
#include "ui/hud/debug_panel.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/map/map_screen.h"
#include "ui/map/space_map.h"
#include "ui/menus/menus.h"
#include "ui/root.h"
#include "ui/setup.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/sdl_input.h"
#include "ui/toolkit/text.h"
#include "world/gen/maps/planet_bake.h"
#include "world/seeds/world_kind.h"
#include "world/stream/cache/pregen.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/altitude_stream.h"

namespace mf::app {

// A world being opened from the menus: the loading screen shows its stage and progress.
struct WorldLoad {
    ui::WorldRequest request;
    std::string caption;
    std::string title;
    double started = 0.0;
    uint64_t tip_seed = 0;
    int step = 0;
    std::string stage = "save";
    uint64_t done = 0;
    uint64_t total = 0;
    float progress = 0.0f;
    std::optional<double> finished_at;
    // A new world's surroundings are prepared once its first chunks stand, unless the player
    // switched that off; the pool's key while it runs.
    bool pregen_wanted = false;
    std::optional<uint64_t> pregen_key;
};

struct Interface {
    ui::UiContext ctx;
    ui::UiState state;
    gpu::UiDrawList draw_list;
    std::vector<ui::UiAction> actions;
    std::optional<WorldLoad> load;
    save::SaveStore store;
    // The key that opened the chat also types its letter: that text event is dropped.
    ChatOpeningText chat_opening;
    // A repro code whose world is being opened: its place, view and sky once the world stands.
    std::optional<diag::ReproState> arrival;
    // A status line for the top of the HUD (a save set aside) and until when it shows.
    std::optional<std::string> notice;
    double notice_until = 0.0;
    // The account service's session and background requests.
    launcher::LauncherState launcher;
};

namespace {
// Long enough to read a path.
constexpr double kNoticeSeconds = 30.0;
}  // namespace

namespace {

// The chunks around the player that must be built before play starts (radius in chunks).
constexpr int32_t kReadyRadius = 2;
constexpr double kLoadFadeOut = 0.35;

void sync_ui_flags(App& app) {
    if (!app.interface) return;
    const ui::UiState& st = app.interface->state;
    app.ui.playing = app.world && !app.interface->load && st.mode == ui::UiMode::Playing;
    app.ui.menu_open = st.mode != ui::UiMode::Playing || app.interface->load.has_value();
    app.ui.inventory_open = st.inventory_open;
    app.ui.chat_open = st.chat_open;
    app.ui.dead = st.dead;
    app.ui.craft_prompt = st.craft_prompt;
    app.ui.map_open = st.map_open && st.mode == ui::UiMode::Playing;
    update_cursor_grab(app);
}

ui::LoadingView loading_view(const WorldLoad& load, double now) {
    ui::LoadingView v;
    v.stage = ui::loading_stage_text(load.stage, load.done, load.total);
    v.caption = load.caption;
    v.title = load.title;
    v.tip_seed = load.tip_seed;
    v.elapsed = now - load.started;
    v.progress = load.finished_at ? 1.0f : load.progress;
    const float fade_in = std::clamp(float((v.elapsed - 0.3) / 0.2), 0.0f, 1.0f);
    const float fade_out = load.finished_at ? 1.0f - float((now - *load.finished_at) / kLoadFadeOut) : 1.0f;
    v.opacity = std::min(1.0f, std::max(0.0f, fade_out * fade_in));
    return v;
}

ui::InventoryView inventory_view(const game::Game& game) {
    ui::InventoryView view;
    const bool dreamer = player_of(game).mode == game::GameMode::Dreamer;
    view.dreamer = dreamer;
    view.pack = game::pack_in_use(items_of(game), player_of(game).mode);
    view.stations_near = view.pack.stations & 3;
    view.selected_hotbar = uint8_t(std::min<uint64_t>(items_of(game).selected, 8));
    const auto totals = game::tally_pockets(items_of(game).pocket_sets, dreamer ? 1 : 0);
    std::copy(totals.begin(), totals.end(), view.pack_totals.begin());
    for (const game::Stack& s : items_of(game).pocket_sets.reserve)
        if (!s.empty() && s.item < game::kItemKinds)
            view.reserve_totals[s.item] =
                uint16_t(std::min<uint32_t>(view.reserve_totals[s.item] + s.amount, 65535));
    std::copy_n(items_of(game).gain_stamps.begin(), std::min<size_t>(items_of(game).gain_stamps.size(), 500),
                view.gain_stamps.begin());
    if (items_of(game).furnace_open)
        if (const auto at = game::find_furnace(items_of(game).furnaces, items_of(game).furnace_cell))
            view.furnace = game::furnace_view(items_of(game).furnaces[*at]);
    return view;
}

std::optional<ui::AxeHelpView> axe_help_view(const game::Game& game) {
    if (!items_of(game).axe_help) return std::nullopt;
    const game::AxeHelp& help = *items_of(game).axe_help;
    ui::AxeHelpView view;
    for (size_t i = 0; i < view.needs.size(); ++i)
        view.needs[i] = {help.needs[i].item, help.needs[i].count, std::string(help.needs[i].hint)};
    view.marked = help.marked_count;
    view.can_craft = help.can_craft;
    return view;
}

// Escape first takes the keyboard back from a search field.
bool drop_inventory_search(ui::UiState& st) {
    ui::InventoryState& inv = st.inventory;
    if (!st.inventory_open || !(inv.search_active || inv.recipe_book.search_focused)) return false;
    inv.search_active = false;
    inv.recipe_book.search_focused = false;
    inv.recipe_book.release_focus = true;
    return true;
}

ui::DebugPanel debug_panel_of(const diag::DebugOverlay& overlay) {
    ui::DebugPanel panel{overlay.header, {}};
    for (const diag::DebugCard& card : overlay.cards) {
        ui::DebugPanelCard& c = panel.cards.emplace_back();
        c.title = card.title;
        for (const diag::DebugRow& row : card.rows)
            c.rows.push_back({row.label, row.value});
    }
    return panel;
}

// The game's chat lines of the frame go to the chat log (and the log file).
void take_game_chat(App& app, double now) {
    game::Game* game = open_game(app);
    if (!game || !app.interface) return;
    for (const std::string& line : events_of(*game).chat) {
        base::log("[chat] {}", line);
        ui::push_chat_log_line(app.interface->state, line, ui::kChatResult, now);
    }
    events_of(*game).chat.clear();
}

// The world map and the space map over the game, while the map is open.
void draw_map_screens(App& app, Interface& in, const game::Game& game) {
    save::WorldSession* session = open_session(app);
    if (!in.state.map_open || !session || !session->map) return;
    const glm::vec3 at = player_of(game).position;
    const ui::MapPlayer player{at.x, at.y, at.z, std::sin(player_of(game).yaw),
                               -std::cos(player_of(game).yaw)};
    const world::WorldKind kind = app.world->world.kind();
    in.state.map_place = kind == world::WorldKind::Hell   ? sky::kHell
                         : kind == world::WorldKind::Moon ? sky::kMoon
                         : world::is_planet(kind)         ? sky::Place(uint8_t(kind))
                                                          : sky::kOverworld;
    ui::map_screen(in.state, in.ctx, *session->map, player);
    if (!in.state.map.space_tab) return;
    const save::DimensionSave& places = session->dimension;
    const uint64_t seed = app.world->world.seed();
    const uint64_t home_seed = home_world_seed(app);
    ui::SpaceMapInput sm;
    for (const save::PlanetId id : places.visited)
        sm.visited.push_back(sky::Place(uint8_t(id)));
    sm.facing = {player.dx, player.dz};
    sm.moon_seed = kind == world::WorldKind::Moon ? seed : world::moon_seed(home_seed);
    sm.x = at.x;
    sm.y = at.y;
    sm.z = at.z;
    sm.hell_visited = places.hell_unlocked;
    sm.moon_visited = places.moon_unlocked;
    sm.place = in.state.map_place;
    sm.home_wraps = ui::world_wraps(home_seed);
    if (sm.home_wraps) sm.planet_bake = world::shared_view_snapshot(home_seed);
    ui::space_map_screen(in.state, in.ctx, sm);
}

// A running self-update first; then who is signed in, or that the service is out of reach;
// nothing while signed out and online.
std::optional<std::string> account_line(const launcher::AccountLink& link) {
    const launcher::UpdateState& update = link.update;
    if (update.update_job && !update.update_declined) {
        return launcher::update_status_line(launcher::read_progress(*update.update_job->progress),
                                            update.update_job->manifest, update.restart_error)
            .text;
    }
    const launcher::Account& account = link.account;
    if (account.token) {
        const std::string name = account.profile && account.profile->pseudo ? *account.profile->pseudo : "…";
        return tr_args("launcher.welcome", {{"name", name}});
    }
    if (account.offline) return translate("launcher.offline_progress");
    return std::nullopt;
}

void interface_pass(App& app) {
    if (!app.interface || !app.graphics) return;
    Interface& in = *app.interface;
    const double now = monotonic_seconds();
    if (!in.load) {
        take_game_chat(app, now);
        if (auto notice = take_save_notice(app)) {
            in.notice = std::move(notice);
            in.notice_until = now + kNoticeSeconds;
        }
    }
    // A world opened before the launcher handed over (--skip-menu) skips it.
    if (app.world) in.launcher.phase = launcher::Phase::Done;
    const bool launcher_page = !app.world && !in.load && in.launcher.phase != launcher::Phase::Done;
    if (!launcher_page) launcher::take_launcher_messages(in.launcher, now);
    in.state.account_line = account_line(in.launcher.link);
    const ui::QuitFailure* failure = quit_failure(app);
    in.state.quit_failure = failure ? std::optional<ui::QuitFailure>(*failure) : std::nullopt;
    ui::sdl_frame_input(in.ctx, app.window, !app.cursor_grabbed);
    ui::begin_ui_frame(in.ctx, float(app.graphics->screen.width), float(app.graphics->screen.height), now);
    // The launcher stands before the title menus (splash, sign-in, the update, the crash report);
    // never over a world in play.
    bool covered = false;
    if (launcher_page) {
        covered = launcher::launcher_frame(in.launcher, in.ctx, false, 0.0f, now, current_language());
        if (std::exchange(in.launcher.quit_requested, false)) in.state.quit_requested = true;
        in.launcher.play_requested = false;
        // The home menu's Settings opens the title's settings page, which goes back to the launcher.
        if (std::exchange(in.launcher.settings_requested, false)) ui::open_settings_from_launcher(in.state);
    }
    if (in.load) {
        const ui::LoadingView view = loading_view(*in.load, now);
        covered = view.opacity >= 1.0f;
        ui::loading_screen(in.ctx, ui::screen_rect(in.ctx), view);
    }
    if (!covered) {
        ui::FrameSnapshot snapshot;
        if (const game::Game* game = app.world && app.world->game ? &*app.world->game : nullptr) {
            fill_hud_snapshot(snapshot, *game, app.world->world);
            if (in.notice && now < in.notice_until) snapshot.hud.notice = in.notice;
            snapshot.inventory = inventory_view(*game);
            snapshot.axe_help = axe_help_view(*game);
            snapshot.hatchet_objective =
                hatchet_objective_view(*game, app.world->world, ui::screen_rect(in.ctx));
        }
        snapshot.menu_loading = in.load.has_value();
        snapshot.loading_progress = in.load ? in.load->progress : 0.0f;
        save::Settings* settings = settings_record(app);
        const std::optional<save::Settings> before =
            settings ? std::optional<save::Settings>(*settings) : std::nullopt;
        std::vector<ui::UiAction> actions =
            ui::draw_ui(in.state, in.ctx, snapshot, settings, &in.launcher.link.worn);
        in.actions.insert(in.actions.end(), actions.begin(), actions.end());
        // The language picked in the settings holds for every text from here on; the volumes reach
        // the mixer with the frame's audio.
        if (settings && before && settings->language != before->language) set_language(settings->language);
        if (const game::Game* game = app.world && app.world->game ? &*app.world->game : nullptr;
            game && !in.load)
            draw_map_screens(app, in, *game);
        if (const game::Game* game = app.world && app.world->game ? &*app.world->game : nullptr;
            game && !in.load)
            draw_game_panels(in.state, in.ctx, *game, app.world->world, open_map_state(app));
        if (app.debug.model && debug_view_shown(app.debug) && !in.load &&
            in.state.mode == ui::UiMode::Playing)
            ui::paint_debug_panel(in.ctx, debug_panel_of(*app.debug.model));
        draw_trip_overlay(app, in.ctx);
    }
    ui::end_ui_frame(in.ctx, in.draw_list);
}

// The answer of a ram or blast command in the player's language.
std::string destruction_text(const game::DestructionAnswer& answer) {
    std::vector<TrArg> args;
    for (const auto& [name, value] : answer.args)
        args.push_back({name, value});
    return tr_args(answer.key, args);
}

// The world of a repro code: its save when it has one, else a new world of its seed and kind.
ui::WorldRequest repro_world_request(const save::SaveStore& store, const diag::ReproState& code) {
    const std::string key = store.seed_text(code.seed);
    if (save::read_world_meta(store.folder, key)) return ui::OpenWorld{key};
    world::GeneratorOptions options;
    options.world_type = code.islands ? world::WorldType::Islands : world::WorldType::Default;
    return ui::NewWorld{.seed = code.seed,
                        .name = save::default_world_name(code.seed),
                        .options = options,
                        .skip_pregen = true};
}

// What a chat command asks of the game; the answers go to the chat log.
void carry_out_chat(App& app, game::Game& game, const game::ChatRequest& request) {
    Interface& in = *app.interface;
    const double now = monotonic_seconds();
    auto answer = [&](const std::string& text) {
        ui::push_chat_log_line(in.state, text, ui::kChatResult, now);
    };
    using K = game::chat::TimeWeather::Kind;
    if (const auto* mode = std::get_if<game::chat::GameMode>(&request)) {
        game::set_game_mode(game, mode->dreamer ? game::GameMode::Dreamer : game::GameMode::Normal);
    } else if (const auto* obtain = std::get_if<game::chat::ObtainItem>(&request)) {
        game::equip_weapon_command(items_of(game), player_of(game), events_of(game), obtain->item);
    } else if (const auto* tw = std::get_if<game::chat::TimeWeather>(&request)) {
        using R = sky::SkyRequest;
        uint32_t word = 0;
        switch (tw->kind) {
            case K::SetWeather:
                word = sky::sky_request(R::SetWeather, uint8_t(std::min<uint32_t>(tw->value, 7)));
                break;
            case K::ShowWeather:
                word = sky::sky_request(R::ShowWeather);
                break;
            case K::WeatherAuto:
                word = sky::sky_request(R::WeatherAuto);
                break;
            case K::SetTime:
                word = sky::sky_request(R::SetTime, 0, uint16_t(tw->value % 1440));
                break;
            case K::ShowTime:
                word = sky::sky_request(R::ShowTime);
                break;
            case K::PauseTime:
                word = sky::sky_request(R::PauseTime, tw->value ? 1 : 0);
                break;
        }
        const bool weather_off = !world::world_settings_of_seed(app.world->world.seed())->weather;
        if (weather_off && (tw->kind == K::SetWeather || tw->kind == K::WeatherAuto)) {
            answer(translate("chat.weather.disabled"));
        } else {
            sky::Stored& sky = open_sky(app);
            const sky::SkyReply reply = sky::weather_status_text(sky, word);
            game_clock_minutes(game) = sky::clock_minutes(sky.solar);
            std::vector<TrArg> args;
            std::vector<std::string> values;
            values.reserve(reply.args.size());
            // The weather named (now or being set) is the record's own kind after the call.
            for (const sky::ReplyArg& a : reply.args)
                values.push_back(a.name == "weather" ? weather_kind_label(sky.weather)
                                 : a.translate       ? translate(a.value)
                                                     : a.value);
            for (size_t i = 0; i < reply.args.size(); ++i)
                args.push_back({reply.args[i].name, values[i]});
            answer(tr_args(reply.key, args));
        }
    } else if (const auto* gun = std::get_if<game::chat::Gun>(&request)) {
        answer(game::gun_chat_command(game, gun->item).line);
    } else if (std::holds_alternative<game::chat::Emote>(request)) {
        (void)game::ask_worn_emote(avatar_of(game).pose_memory.emote, in.launcher.link.worn);
    } else if (const auto* trip = std::get_if<game::chat::Trip>(&request)) {
        game::request_trip(trip_of(game), trip->target, game::kTripChat);
    } else if (const auto* tp = std::get_if<game::chat::Teleport>(&request)) {
        const auto* code = std::get_if<diag::ReproState>(&tp->target);
        if (code && code->seed != app.world->world.seed()) {
            // Another world: it is opened (saving this one) and the code applied once it stands.
            in.arrival = *code;
            in.state.pending_world = repro_world_request(in.store, *code);
            take_game_chat(app, now);
            return;
        }
        // A teleport streams from the ground up wherever it lands.
        world::reset_altitude_streaming();
        if (code) {
            arrive_at_repro(app, *code);
        } else if (const auto* place = std::get_if<diag::ReproTeleport>(&tp->target)) {
            player_of(game).position =
                glm::vec3(float(place->x) / 16.0f, float(place->y) / 16.0f, float(place->z) / 16.0f);
            player_of(game).prev_position = player_of(game).position;
            player_of(game).velocity = glm::vec3(0.0f);
        }
        answer(tr_args("chat.teleported", {{"x", fmt::format("{:.1f}", player_of(game).position.x)},
                                           {"y", fmt::format("{:.1f}", player_of(game).position.y)},
                                           {"z", fmt::format("{:.1f}", player_of(game).position.z)}}));
    } else if (const auto* boom = std::get_if<game::chat::Boom>(&request)) {
        answer(destruction_text(
            game::boom_command(game, app.world->world, static_cast<float>(boom->kilojoules))));
    } else if (const auto* ram = std::get_if<game::chat::Ram>(&request)) {
        answer(destruction_text(game::ram_command(game, app.world->world, static_cast<float>(ram->mass),
                                                  static_cast<float>(ram->speed))));
    } else if (app.world->world.kind() == world::WorldKind::Hell &&
               (std::holds_alternative<game::chat::Ship>(request) ||
                std::holds_alternative<game::chat::Spacecraft>(request) ||
                std::holds_alternative<game::chat::Vehicle>(request))) {
        // No craft floats on lava or flies under the depths' roof.
        answer(translate(std::holds_alternative<game::chat::Ship>(request) ? "chat.ship.no_lava"
                         : std::holds_alternative<game::chat::Spacecraft>(request)
                             ? "chat.spaceship.no_hell"
                             : "chat.vehicle.no_depths"));
    } else if (std::holds_alternative<game::chat::Mobs>(request)) {
        game::mobs_chat_command(game::creature_census(creatures_of(game)), &game::census_kind,
                                player_of(game).position, game_clock_minutes(game), events_of(game));
    } else if (const auto* summon = std::get_if<game::chat::Summon>(&request)) {
        game::summon_creature(creatures_of(game), player_of(game), events_of(game), app.world->world,
                              summon->kind);
    } else if (const auto* ship = std::get_if<game::chat::Ship>(&request)) {
        game::ship_chat_command(game, app.world->world, ship->word);
    } else if (const auto* craft = std::get_if<game::chat::Spacecraft>(&request)) {
        game::spacecraft_chat_command(game, app.world->world, game::spacecraft_word(craft->code));
    } else if (const auto* vehicle = std::get_if<game::chat::Vehicle>(&request)) {
        // The command picks the entry; the vehicles put it ahead of the player.
        const game::Player& me = player_of(game);
        if (const auto entry = game::vehicle_chat_command(me.mode == game::GameMode::Dreamer, events_of(game),
                                                          vehicle->code, game::game_clock(game)))
            game::spawn_vehicle_ahead(vehicles_of(game), app.world->world, me.position, me.yaw, *entry,
                                      events_of(game));
    } else if (const auto* arsenal = std::get_if<game::chat::Arsenal>(&request)) {
        game::give_energy_arsenal(game::pack_in_use(items_of(game), player_of(game).mode), events_of(game),
                                  arsenal->family);
    }
    take_game_chat(app, now);
}

// Opens the world of `seed` with a new game at its spawn, as the loading screen's heavy step.
void open_menu_world(App& app, uint64_t seed, const world::GeneratorOptions& options, bool dreamer) {
    world::register_world_settings(seed, options);
    // A world saved before opens as it was left: its player, its forest and kind.
    const WorldChoice choice{
        .seed = seed, .forest = world::ForestGenerator::Models, .kind = world_kind_for(options)};
    auto open = open_world_session(app, choice, dreamer ? game::GameMode::Dreamer : game::GameMode::Normal);
    const glm::vec3 p = player_of(*open->game).position;
    base::log("[app] world seed {} · opened from the menus at ({:.1f}, {:.1f}, {:.1f})", seed, p.x, p.y, p.z);
    app.world = std::move(open);
    world::reset_altitude_streaming();
}

// The heavy step of a load; an error ends the load and returns to the menus.
Result<void> open_requested_world(App& app, WorldLoad& load) {
    Interface& in = *app.interface;
    if (auto ok = ensure_world_renderer(app); !ok) return ok;
    if (const auto* wanted = std::get_if<ui::NewWorld>(&load.request)) {
        uint64_t seed = 0;
        if (wanted->seed) {
            seed = *wanted->seed;
        } else {
            auto drawn = save::new_world_seed(in.store);
            if (!drawn) return fail(std::move(drawn.error()));
            seed = *drawn;
        }
        const game::GameMode mode = wanted->dreamer ? game::GameMode::Dreamer : game::GameMode::Normal;
        auto key = save::create_world(in.store, seed, wanted->name, mode, wanted->options, save::unix_now());
        if (!key) return fail(std::move(key.error()));
        open_menu_world(app, seed, wanted->options, wanted->dreamer);
        load.pregen_wanted = !wanted->skip_pregen;
        return {};
    }
    const std::string& key = std::get<ui::OpenWorld>(load.request).key;
    const auto seed = save::parse_decimal_u64(key);
    if (!seed || !save::is_world_key(key)) return fail(Error("Invalid world"));
    const auto meta = save::read_world_meta(in.store.folder, key);
    const world::GeneratorOptions options = meta ? meta->options : world::GeneratorOptions{};
    open_menu_world(app, *seed, options, meta && meta->mode == "dreamer");
    return {};
}

// The chunks within kReadyRadius of the player that are loaded, and how many there are.
std::pair<uint64_t, uint64_t> ready_chunks(const OpenWorld& open) {
    const glm::vec3 p = focus_point(open);
    // High up no chunk streams (the far terrain alone, or parked): nothing to wait for.
    if (!world::near_streaming_flag()) {
        const auto side = static_cast<uint64_t>(2 * kReadyRadius + 1);
        return {side * side, side * side};
    }
    const int32_t cx = int32_t(std::floor(p.x / float(world::kChunkSize)));
    const int32_t cz = int32_t(std::floor(p.z / float(world::kChunkSize)));
    uint64_t done = 0, total = 0;
    for (int32_t dz = -kReadyRadius; dz <= kReadyRadius; ++dz)
        for (int32_t dx = -kReadyRadius; dx <= kReadyRadius; ++dx) {
            ++total;
            if (open.world.is_chunk_loaded((cx + dx) * world::kChunkSize, (cz + dz) * world::kChunkSize))
                ++done;
        }
    return {done, total};
}

void finish_world_load(App& app, WorldLoad& load, double now) {
    base::log("[app] world ready after {:.1f} s", now - load.started);
    if (auto code = std::exchange(app.interface->arrival, std::nullopt);
        code && app.world && app.world->world.seed() == code->seed)
        arrive_at_repro(app, *code);
    load.stage = "ready";
    load.finished_at = now;
    ui::resume(app.interface->state);
    sync_ui_flags(app);
}

// Ends the preparation of a new world's surroundings (done or skipped): the pool goes back to the
// share it keeps during play.
void end_pregen(WorldLoad& load, bool cancel) {
    if (!load.pregen_key) return;
    if (cancel) world::cancel_pregen(*load.pregen_key);
    world::set_pregen_share(world::kPlayingPregenShare);
    load.pregen_key.reset();
}

// One frame of the preparation: its progress on the loading screen, the end once every job ran.
void advance_pregen(App& app, WorldLoad& load, double now) {
    if (!load.pregen_key) {
        const OpenWorld& open = *app.world;
        const glm::vec3 p = focus_point(open);
        load.pregen_key = world::pregen_new_world(open.world.seed(), open.world.forest(), p.x, p.z);
        load.stage = "pregen";
        base::log("[app] preparing the world's surroundings");
    }
    const world::PregenProgress progress = world::pregen_progress(*load.pregen_key);
    load.done = progress.done;
    load.total = progress.queued;
    load.progress = progress.queued ? float(double(progress.done) / double(progress.queued)) : 1.0f;
    if (progress.done < progress.queued) return;
    base::log("[app] {} jobs of preparation done", progress.done);
    end_pregen(load, false);
    load.pregen_wanted = false;
    finish_world_load(app, load, now);
}

void start_world_load(App& app, ui::WorldRequest request) {
    Interface& in = *app.interface;
    WorldLoad load;
    const bool fresh = std::holds_alternative<ui::NewWorld>(request);
    load.caption = translate(fresh ? "menu.load.creating" : "menu.load.opening");
    if (fresh) {
        load.title = std::get<ui::NewWorld>(request).name;
    } else {
        const std::string& key = std::get<ui::OpenWorld>(request).key;
        const auto it = std::find_if(in.state.worlds.begin(), in.state.worlds.end(),
                                     [&](const ui::WorldEntry& w) { return w.key == key; });
        load.title = it != in.state.worlds.end() ? it->meta.name : key;
    }
    load.request = std::move(request);
    load.started = monotonic_seconds();
    load.tip_seed = uint64_t(std::time(nullptr)) % 10;
    load.stage = fresh ? "terrain" : "save";
    in.load = std::move(load);
}

}  // namespace

void open_interface(App& app) {
    if (app.interface || !app.graphics) return;
    auto in = std::make_shared<Interface>();
    Graphics* g = app.graphics.get();
    in->ctx.textures.upload = [g](std::string_view name, uint32_t w, uint32_t h,
                                  std::span<const uint8_t> rgba) {
        auto id = gpu::upload_ui_texture(*g->ui_painter, *g->context, w, h, rgba);
        if (!id) {
            base::log("[ui] picture {}: {}", name, id.error().chain());
            return uint32_t(0);
        }
        return *id;
    };
    in->ctx.textures.release = [g](uint32_t id) { gpu::release_ui_texture(*g->ui_painter, *g->context, id); };
    in->ctx.textures.nearest = [g](uint32_t id) {
        if (auto ok = gpu::use_nearest_filter(*g->ui_painter, *g->context, id); !ok)
            base::log("[ui] nearest filtering: {}", ok.error().chain());
    };
    ui::set_text_source(
        {[](std::string_view key) { return translate(key); },
         [](std::string_view key, std::span<const ui::TextArg> args) { return tr_args(key, args); },
         [](std::string_view key, std::uint64_t n) { return tr_count(key, n); },
         [](std::string_view code) { set_language(code); }});
    in->state = ui::install_fonts(in->ctx);
    ui::init_sdl_input(in->ctx);
    in->store = save::SaveStore(app.settings_dir, std::nullopt);
    in->state.saves_dir = app.settings_dir;
    in->state.world_files = {&save::list_saved_worlds, &save::rename_world, &save::delete_world};
    if (app.world) ui::resume(in->state);
    in->launcher = launcher::start_launcher(std::string(current_language()),
                                            base::switch_value(base::Switch::SkipLauncher) == "1");
    app.interface = std::move(in);
    sync_ui_flags(app);
}

void interface_close_refused(App& app) {
    if (!app.interface) return;
    ui::pause_on_focus_loss(app.interface->state);
    sync_ui_flags(app);
}

void interface_enter_play(App& app) {
    if (!app.interface || !app.world) return;
    ui::resume(app.interface->state);
    sync_ui_flags(app);
}

bool interface_event(App& app, const SDL_Event& event) {
    if (!app.interface) return false;
    if (event.type == SDL_KEYDOWN) app.interface->chat_opening.key_pressed();
    if (event.type == SDL_TEXTINPUT && app.interface->chat_opening.swallow()) return true;
    if (app.cursor_grabbed) return false;
    return ui::feed_sdl_event(app.interface->ctx, event);
}

void interface_escape(App& app) {
    if (!app.interface) return;
    if (app.interface->load) {
        // Escape skips the preparation of a new world's surroundings; nothing else of a load.
        WorldLoad& load = *app.interface->load;
        if (load.pregen_key && !load.finished_at) {
            base::log("[app] preparation skipped at {}/{}", load.done, load.total);
            end_pregen(load, true);
            load.pregen_wanted = false;
            finish_world_load(app, load, monotonic_seconds());
        }
        return;
    }
    if (drop_inventory_search(app.interface->state)) return;
    // The open furnace shuts with the inventory screen.
    if (app.interface->state.inventory_open) {
        if (game::Game* game = open_game(app))
            game::close_furnace(items_of(*game), player_of(*game).mode, events_of(*game));
    }
    // In play with nothing else open, Escape closes the axe help before it would pause.
    const ui::UiState& st = app.interface->state;
    game::Game* game = open_game(app);
    if (game && items_of(*game).axe_help && st.mode == ui::UiMode::Playing && !st.inventory_open &&
        !st.chat_open && !st.map_open && !st.dead) {
        game::close_panel(items_of(*game).axe_help, items_of(*game).axe_help_reopen, events_of(*game),
                          game_clock(*game));
        sync_ui_flags(app);
        return;
    }
    ui::escape(app.interface->state);
    sync_ui_flags(app);
}

bool interface_chat_key(App& app, bool with_slash, bool key_types_text) {
    if (!app.interface || app.interface->load || !open_game(app)) return false;
    Interface& in = *app.interface;
    if (in.state.chat_open) return false;
    ui::open_chat(in.state, with_slash);
    if (!in.state.chat_open) return false;
    in.chat_opening.opened(key_types_text);
    if (app.world) app.world->play = PlayInput{};
    sync_ui_flags(app);
    return true;
}

void interface_focus_lost(App& app) {
    if (app.interface) ui::pause_on_focus_loss(app.interface->state);
}

void interface_inventory_key(App& app) {
    if (!app.interface || app.interface->load || !open_game(app)) return;
    // While a search field has the keyboard the key is a letter like any other: its text event
    // types it. That includes a search the letters typed before it in this frame are starting.
    // Otherwise its letter, queued behind it, must not start the screen's search.
    if (ui::inventory_search_has_keys(app.interface->state, app.interface->ctx)) return;
    SDL_FlushEvent(SDL_TEXTINPUT);
    const bool was_open = app.interface->state.inventory_open;
    ui::toggle_inventory(app.interface->state);
    if (was_open)
        game::close_furnace(items_of(*open_game(app)), player_of(*open_game(app)).mode,
                            events_of(*open_game(app)));
    sync_ui_flags(app);
}

bool interface_map_key(App& app) {
    if (!app.interface || app.interface->load || !open_game(app)) return false;
    ui::UiState& st = app.interface->state;
    if (st.mode != ui::UiMode::Playing || st.inventory_open || st.chat_open || st.dead) return false;
    if (st.map_open) {
        if (st.map.marker_dialog) return false;
        st.map_open = false;
        st.ui_sounds.push_back("ui_close");
    } else {
        st.map_open = true;
        st.map.space_tab = false;
        st.ui_sounds.push_back("ui_open");
        if (app.world) app.world->play = PlayInput{};
    }
    sync_ui_flags(app);
    return true;
}

bool interface_covers_game(const App& app) {
    return app.interface && (app.interface->load || app.interface->state.mode != ui::UiMode::Playing);
}

const cosmetics::Equipped& worn_set(const App& app) {
    static const cosmetics::Equipped none;
    return app.interface ? app.interface->launcher.link.worn : none;
}

bool interface_waits_on_preparation(const App& app) {
    if (!app.interface || !app.interface->load) return false;
    const WorldLoad& load = *app.interface->load;
    return load.pregen_key && !load.finished_at;
}

void advance_world_load(App& app) {
    if (!app.interface || !app.interface->load) return;
    Interface& in = *app.interface;
    WorldLoad& load = *in.load;
    const double now = monotonic_seconds();
    if (load.finished_at) {
        if (now - *load.finished_at >= kLoadFadeOut) {
            in.load.reset();
            sync_ui_flags(app);
        }
        return;
    }
    // The screen fades in fully before the heavy step holds the main thread.
    if (load.step == 0) {
        if (now - load.started >= 0.6) load.step = 1;
        return;
    }
    if (load.step == 1) {
        if (auto opened = open_requested_world(app, load); !opened) {
            base::log("[app] the world could not be opened: {}", opened.error().chain());
            in.state.world_status = opened.error().chain();
            in.load.reset();
            app.world.reset();
            sync_ui_flags(app);
            return;
        }
        load.step = 2;
        load.stage = "chunks";
    }
    if (load.pregen_key) {
        advance_pregen(app, load, now);
        return;
    }
    const auto [done, total] = ready_chunks(*app.world);
    load.done = done;
    load.total = total;
    load.progress = total ? 0.05f + 0.95f * float(done) / float(total) : 1.0f;
    if (done < total) return;
    if (load.pregen_wanted) {
        advance_pregen(app, load, now);
        return;
    }
    finish_world_load(app, load, now);
}

void apply_interface_requests(App& app) {
    if (!app.interface) return;
    Interface& in = *app.interface;
    ui::UiState& st = in.state;
    // The interface's own sounds of this frame play after the actions.
    std::vector<std::string> pass_sounds = std::move(st.ui_sounds);
    st.ui_sounds.clear();
    std::vector<ui::UiAction> actions = std::move(in.actions);
    in.actions.clear();
    // A workbench used this tick opens the inventory screen.
    if (game::Game* game = open_game(app);
        game && std::exchange(items_of(*game).open_inventory, 0) && !st.inventory_open)
        ui::toggle_inventory(st);
    // A frame that clicked writes the settings it changed, before its actions apply.
    if (std::any_of(actions.begin(), actions.end(),
                    [](const ui::UiAction& a) { return std::holds_alternative<ui::action::Click>(a); })) {
        if (auto saved = save_settings_if_changed(app); !saved) {
            base::log("[settings] {}", saved.error().chain());
            ui::push_chat_log_line(st, saved.error().chain(), ui::kChatResult, monotonic_seconds());
        }
    }
    for (const ui::UiAction& action : actions) {
        if (std::holds_alternative<ui::action::Click>(action)) play_interface_sound(app, "ui_click");
        if (const auto* answer = std::get_if<ui::action::AnswerQuitFailure>(&action))
            answer_quit_failure(app, answer->choice);
        if (const auto* view = std::get_if<ui::action::SetViewDistance>(&action))
            apply_view_distance(app, view->radius);
        if (const auto* detail = std::get_if<ui::action::SetDetail>(&action))
            apply_detail(app, detail->index);
        if (game::Game* game = open_game(app)) {
            if (const auto* inv = std::get_if<ui::action::Inventory>(&action)) {
                game::apply_inventory_action(*game, inv->action);
            } else if (std::holds_alternative<ui::action::CloseInventory>(action)) {
                game::close_furnace(items_of(*game), player_of(*game).mode, events_of(*game));
                st.inventory_open = false;
            } else if (const auto* mode = std::get_if<ui::action::SetGameMode>(&action)) {
                game::set_game_mode(*game, mode->dreamer ? game::GameMode::Dreamer : game::GameMode::Normal);
            } else if (std::holds_alternative<ui::action::DismissAxeHelp>(action)) {
                game::close_panel(items_of(*game).axe_help, items_of(*game).axe_help_reopen, events_of(*game),
                                  game_clock(*game));
            } else if (std::holds_alternative<ui::action::CraftHatchet>(action)) {
                game::craft_tutorial_hatchet(items_of(*game), player_of(*game), events_of(*game));
            } else if (const auto* chat = std::get_if<ui::action::Chat>(&action)) {
                carry_out_chat(app, *game, chat->request);
            } else if (std::holds_alternative<ui::action::Respawn>(action) && avatar_of(*game).fallen) {
                // Back at the spawn, then one tick with no input so the first frame shows the player
                // standing; the tick hands the respawn on to the others before its first stage.
                game::respawn_player(player_of(*game), avatar_of(*game), events_of(*game), app.world->world);
                game::FrameInput none;
                game::game_tick(*game, app.world->world, none);
                st.dead = false;
            }
            // Placing a vehicle or spacecraft waits for their catalogues: the Dreamer catalogue
            // is empty until then, so neither request can arrive.
        }
        if (std::holds_alternative<ui::action::LeaveWorld>(action)) {
            if (auto saved = save_on_exit(app); !saved) {
                base::log("[save] {}", saved.error().chain());
                ui::resume(st);
                ui::push_chat_log_line(st, saved.error().chain(), ui::kChatResult, monotonic_seconds());
                continue;
            }
            // The worlds list shows the world as it was left.
            close_world_with_thumbnail(app);
            // Back to the menus nothing fades: no stale picture may fade into the next world.
            reset_crossfade_slots(app.trip.crossfade, std::nullopt);
        }
    }
    for (const std::string& name : pass_sounds)
        play_interface_sound(app, name);
    for (const std::string& name : st.ui_sounds)
        play_interface_sound(app, name);
    st.ui_sounds.clear();
    // Back to the launcher: its home page, or its sign-in page.
    if (std::exchange(st.back_to_launcher, false) && app.interface)
        app.interface->launcher.phase = launcher::return_phase(app.interface->launcher);
    // Quitting from the menus takes the window's close path, which saves first.
    if (st.quit_requested) {
        st.quit_requested = false;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    if (st.pending_world) {
        ui::WorldRequest request = std::move(*st.pending_world);
        st.pending_world.reset();
        if (app.world) {
            // A world whose save failed stays open rather than be lost; the player sees why.
            if (auto saved = save_on_exit(app); !saved) {
                base::log("[save] {}", saved.error().chain());
                ui::push_chat_log_line(st, saved.error().chain(), ui::kChatResult, monotonic_seconds());
                in.arrival.reset();
                sync_ui_flags(app);
                return;
            }
            close_world_with_thumbnail(app);
        }
        if (app.graphics && app.graphics->renderer) {
            gpu::reset_render_scratch(*app.graphics->renderer);
            app.graphics->renderer->known_lanterns = {};
        }
        start_world_load(app, std::move(request));
    }
    sync_ui_flags(app);
}

const gpu::UiDrawList* paint_interface(App& app) {
    interface_pass(app);
    return app.interface ? &app.interface->draw_list : nullptr;
}

}  // namespace mf::app
