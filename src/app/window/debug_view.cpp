#include "app/window/debug_view.h"

#include <SDL.h>

#include <cmath>

#include "app/play/open_world.h"
#include "app/play/teleport.h"
#include "app/window/app.h"
#include "app/window/i18n.h"
#include "base/num.h"
#include "diag/memory.h"
#include "diag/place/place_report.h"
#include "diag/timing.h"
#include "game/avatar/avatar_view.h"
#include "game/core/sight/aim.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/creatures/creatures_view.h"
#include "game/records/effects_state.h"
#include "platform/memory.h"
#include "sky/planets.h"
#include "world/core/block.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

// About four seconds of frames at 60 per second.
constexpr size_t kFrameSamples = 240;
constexpr double kRebuildSeconds = 0.25;

std::string translated(std::string_view key) {
    return translate(key);
}

// The place the overlay names: the planet for kinds 0–7, the surface for Islands and Biomes, the
// depths for Hell, the Moon for the Moon.
sky::Place place_of_kind(uint8_t kind) {
    if (kind < 8) return kind;
    if (kind == 10) return sky::kHell;
    if (kind == 11) return sky::kMoon;
    return sky::kOverworld;
}

template <class List>
uint64_t alive(const List& list) {
    uint64_t n = 0;
    for (const auto& c : list)
        n += c.health != 0 ? 1 : 0;
    return n;
}

}  // namespace

void step_debug_view(DebugView& view) {
    view.mode = static_cast<uint8_t>((view.mode + 1) % 3);
    view.built_at.reset();
    if (view.mode == 0) view.model.reset();
}

bool debug_view_shown(const DebugView& view) {
    return view.mode != 0;
}

bool debug_rebuild_due(const DebugView& view, double now) {
    return debug_view_shown(view) && (!view.built_at || now - *view.built_at >= kRebuildSeconds);
}

void note_debug_frame(DebugView& view, double frame_seconds, std::optional<float> gpu_ms) {
    const auto keep = [](std::vector<float>& s, float v) {
        if (s.size() >= kFrameSamples) s.erase(s.begin());
        s.push_back(v);
    };
    keep(view.samples.frame_s, static_cast<float>(frame_seconds));
    if (gpu_ms && std::isfinite(*gpu_ms)) keep(view.samples.gpu_ms, *gpu_ms);
}

diag::TimingStats frame_timing(const std::optional<diag::RenderStats>& render,
                               const std::array<float, 13>& shell_ms) {
    diag::TimingStats t = render ? diag::timing_of_frame(*render) : diag::TimingStats{};
    for (size_t i = 0; i < t.cpu_ms.size(); ++i)
        if (std::isfinite(shell_ms[i])) t.cpu_ms[i] += shell_ms[i];
    return t;
}

void fill_debug_target(diag::DebugInputs& in, const game::AimRecord& aim, const AimedBlockLookup& block) {
    if (aim.target_kind == 2) {
        auto [name, aux] = block(aim.cell);
        in.target_block =
            diag::DebugInputs::TargetBlock{std::move(name), aim.cell[0], aim.cell[1], aim.cell[2], aux};
    } else if (aim.target_kind == 0 || aim.target_kind == 1) {
        // A creature or beast carries its health bar; a wild catch has none.
        diag::DebugInputs::TargetCreature creature{std::string(aim.text), std::nullopt};
        if (aim.state == 1) creature.health = aim.bar;
        in.target_creature = std::move(creature);
    }
}

diag::DebugInputs debug_inputs(const world::World& world, const game::Player& player,
                               const game::AimRecord& aim, const game::AvatarState& avatar,
                               const game::CreaturesState& creatures, const game::EffectsState& effects) {
    diag::DebugInputs in;
    in.seed = world.seed();
    in.world_kind = static_cast<uint8_t>(world.kind());
    in.position = {player.position.x, player.position.y, player.position.z};
    in.place = diag::place_report(world, in.position);
    in.velocity = {player.velocity.x, player.velocity.y, player.velocity.z};
    in.yaw = player.yaw;
    in.pitch = player.pitch;
    in.grounded = player.grounded != 0;
    in.flying = player.flying != 0;
    in.swimming = player.submerged != 0;
    in.underwater = player.head_under != 0;
    in.beasts = alive(creatures.hostiles);
    in.creatures = alive(creatures.creatures);
    in.particles = effects.splash.droplets.size();
    in.place_name = std::string(sky::place_display_name(place_of_kind(in.world_kind)));
    const world::BlockPos block{base::floor_to<int32_t>(player.position.x),
                                base::floor_to<int32_t>(player.position.y),
                                base::floor_to<int32_t>(player.position.z)};
    for (int32_t dy = 1; dy <= 48; ++dy)
        in.solid_above += world::is_solid(world::block_at(world, {block.x, block.y + dy, block.z})) ? 1 : 0;
    fill_debug_target(in, aim, [&](std::array<int32_t, 3> c) {
        const world::BlockPos cell{c[0], c[1], c[2]};
        return std::pair{std::string(world::block_name(world::block_at(world, cell))),
                         world.aux_byte_at(cell)};
    });
    const game::PlayerView view = game::player_view(player, avatar, world);
    in.eye = {view.eye.x, view.eye.y, view.eye.z};
    in.target = {view.target.x, view.target.y, view.target.z};
    in.view_distance = world.view_radius();
    in.detail = world::detail_level();
    const world::StreamCounts counts = world.stream_counts();
    in.loaded = counts.loaded;
    in.pending = counts.in_flight;
    in.workers = counts.workers;
    // The Performance card's memory rows from a fresh snapshot, and the working set the card shows
    // on its own row, straight from the process counters.
    in.memory_rows = diag::memory_overlay(&translated);
    for (auto& [label, value] : in.memory_rows)
        label = translate(label);
    if (const auto process = platform::process_memory(); process && process->working_set_bytes > 0)
        in.working_set = process->working_set_bytes;
    return in;
}

std::string copy_debug_report(DebugView& view, diag::DebugOverlay fresh, const ClipboardCopy& copy,
                              diag::Translate tr) {
    const std::string text = diag::debug_report_text(fresh);
    view.model = std::move(fresh);
    if (auto copied = copy(text); !copied) {
        std::string line = tr("debug.copy_failed");
        const std::string slot = "{error}";
        if (const size_t at = line.find(slot); at != std::string::npos)
            line.replace(at, slot.size(), copied.error());
        return line;
    }
    return tr("debug.copied");
}

void handle_debug_key(App& app, int scancode) {
    if (!app.ui.playing) return;
    if (scancode == SDL_SCANCODE_F3) {
        step_debug_view(app.debug);
        return;
    }
    if (scancode != SDL_SCANCODE_F4 || !debug_view_shown(app.debug)) return;
    const world::World* world = open_world(app);
    game::Game* game = open_game(app);
    if (!world || !game) return;
    diag::DebugInputs inputs = debug_inputs(*world, *open_player(app), *open_aim(app), *open_avatar(app),
                                            *open_creatures(app), *open_effects(app));
    inputs.clock = repro_clock(open_sky(app));
    diag::DebugOverlay fresh =
        diag::debug_overlay(inputs, app.debug.samples, diag::TimingStats{}, &translated);
    const std::string line =
        copy_debug_report(app.debug, std::move(fresh), &diag::copy_text_to_clipboard, &translated);
    game::push_chat_line(*open_events(app), line);
}

void update_debug_view(App& app, double now) {
    note_debug_frame(app.debug, app.frame_seconds, app.last_render ? app.last_render->gpu_ms : std::nullopt);
    if (!debug_rebuild_due(app.debug, now)) return;
    const world::World* world = open_world(app);
    const game::Game* game = open_game(app);
    if (!world || !game) return;
    diag::DebugInputs inputs = debug_inputs(*world, *open_player(app), *open_aim(app), *open_avatar(app),
                                            *open_creatures(app), *open_effects(app));
    inputs.clock = repro_clock(open_sky(app));
    inputs.render = app.last_render;
    app.debug.model = diag::debug_overlay(inputs, app.debug.samples,
                                          frame_timing(app.last_render, app.shell_cpu_ms), &translated);
    app.debug.built_at = now;
}

}  // namespace mf::app
