#include "app/worlds/dimension_trip.h"

#include <algorithm>
#include <cstring>

#include "app/play/open_world.h"
#include "app/window/app.h"
#include "app/window/graphics.h"
#include "app/worlds/planet_points.h"
#include "app/worlds/saves.h"
#include "app/worlds/trips.h"
#include "base/log.h"
#include "base/num.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/tick.h"
#include "gpu/terrain/geometry.h"
#include "save/map.h"
#include "save/places.h"
#include "save/session.h"
#include "sky/sky_bodies.h"
#include "ui/hud/dimension_veil.h"
#include "world/hell/hell.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/streaming.h"

namespace mf::app {

namespace {

constexpr uint8_t kHome = 8, kDepths = 9, kMoonPlace = 10;

save::Dimension dimension_of(uint8_t place) {
    if (place == kDepths) return save::HellPlace{};
    if (place == kMoonPlace) return save::MoonPlace{};
    if (place < 8) return static_cast<save::PlanetId>(place);
    return save::Overworld{};
}

// The trip itself: the world left goes into the register, the target's world opens and the
// player arrives there (Hell: at the arrival point below the old position, with its exit shrine
// marked on the map; elsewhere at the world's spawn). False when there is nothing to travel with.
bool carry_out_trip(App& app, uint8_t target) {
    save::WorldSession* session = open_session(app);
    if (!app.world || !app.world->game || !session) return false;
    OpenWorld& left = *app.world;
    const glm::vec3 from = player_of(*left.game).position;
    Arrival arrival = travel_to_world(left.world, *left.game, *session, dimension_of(target), from,
                                      view_range_setting(app).radius, default_worker_count(app.args),
                                      &gpu::pack_built_chunk);
    const uint8_t here = open_place_code(app);
    // Out into space over a body only where space does not kill: a Dreamer flies there.
    const bool to_space = target == kHome && player_of(*left.game).mode == game::GameMode::Dreamer;
    glm::vec3 at;
    float fall = 0.0f;
    if (target < 8 && here == kHome) {
        // Down onto the planet under the point of the sky the player left from, slowed to the ground.
        const Landing landing = planet_landing_point(target, arrival.world, from);
        at = landing.arrival;
        fall = landing.drop;
    } else if (here < 8 && to_space) {
        at = planet_leaving_point(here, from, false);
    } else if (here == kMoonPlace && to_space) {
        // Over the same place of the sky Moon's sphere.
        const sky::ZoneBody& moon = sky::kSkyBodies[0];
        at = sky::surface_to_sphere(moon.centre, moon.radius, from).position;
    } else if (target == kDepths) {
        const world::BlockPos p = world::find_hell_arrival(
            arrival.world.seed(), base::floor_to<int32_t>(from.x), base::floor_to<int32_t>(from.z));
        at = glm::vec3(float(p.x) + 0.5f, float(p.y), float(p.z) + 0.5f);
        if (session->map) save::mark_hell_exit(arrival.world.seed(), session->map->markers, at.x, at.z);
    } else {
        const auto spawn = arrival.world.spawn_point();
        at = glm::vec3(spawn[0], spawn[1], spawn[2]);
    }
    game::teleport_player(game::player_of(*arrival.game), game::avatar_of(*arrival.game),
                          game::events_of(*arrival.game), arrival.world, at, fall);
    game::hand_notices(*arrival.game, arrival.world);

    auto next = std::shared_ptr<OpenWorld>(new OpenWorld{.world = std::move(arrival.world),
                                                         .camera = {},
                                                         .pending = std::nullopt,
                                                         .clock = left.clock,
                                                         .scene_world = {}});
    hold_game(*next, std::move(arrival.game));
    next->sky = left.sky;
    // The renderer still holds the weather block of the world left; the next frame clears it there.
    next->weather_uploaded = left.weather_uploaded;
    next->scene_world = gpu::scene_world_of(world::scene_view_of(next->world), at);
    // The chunks of the world left are dropped from the renderer; the new world streams its own.
    gpu::StreamingUpdate drop;
    if (app.graphics && app.graphics->renderer) {
        for (const auto& [key, chunk] : app.graphics->renderer->meshes.chunks)
            drop.evicted.push_back(key);
        // The camera and upload history of the world left says nothing about the one entered,
        // and its lanterns do not shine there.
        gpu::reset_render_scratch(*app.graphics->renderer);
        app.graphics->renderer->known_lanterns = {};
    }
    next->pending = std::move(drop);
    // The far terrain of the world entered starts now, ahead of its chunks (Hell draws none).
    if (next->world.kind() != world::WorldKind::Hell)
        (void)world::start_far_workers(next->world, at.x, at.y, at.z);
    base::log("[app] trip to {} · seed {} · arrival ({:.1f}, {:.1f}, {:.1f})", target, next->world.seed(),
              at.x, at.y, at.z);
    app.world = std::move(next);
    world::reset_altitude_streaming();
    return true;
}

}  // namespace

uint8_t open_place_code(const App& app) {
    if (!app.world) return kHome;
    const uint8_t kind = static_cast<uint8_t>(app.world->world.kind());
    if (kind < 8) return kind;
    if (kind == static_cast<uint8_t>(world::WorldKind::Hell)) return kDepths;
    if (kind == static_cast<uint8_t>(world::WorldKind::Moon)) return kMoonPlace;
    return kHome;
}

void advance_trip(App& app, double frame_seconds) {
    TripTimeline& tl = app.trip;
    const float dt = std::clamp(static_cast<float>(frame_seconds), 0.0f, 0.1f);
    using P = TripTimeline::Phase;
    switch (tl.phase) {
        case P::None: {
            if (!app.world || !app.world->game || app.ui.menu_open) return;
            const auto trip = game::take_trip(trip_of(*app.world->game));
            if (!trip) return;
            const uint8_t here = open_place_code(app);
            if (trip->target == here || trip->target > kMoonPlace) return;
            tl.target = trip->target;
            tl.t = 0.0f;
            if (here == kDepths || trip->target == kDepths) {
                tl.phase = P::VeilIn;
            } else {
                // The next drawn frame keeps the view being left; the switch follows it.
                tl.phase = P::Capture;
                tl.capture_wanted = true;
            }
            return;
        }
        case P::Capture:
            tl.t += dt;
            // A surface that cannot be copied from gives no picture: the trip goes on without.
            if (tl.capture_wanted && tl.t < 0.5f) return;
            tl.capture_wanted = false;
            tl.t = 0.0f;
            tl.phase = carry_out_trip(app, tl.target) ? P::Crossfade : P::None;
            return;
        case P::VeilIn:
            tl.t += dt;
            if (tl.t >= 1.7f) {
                carry_out_trip(app, tl.target);
                tl.phase = P::VeilOut;
                tl.t = 0.0f;
            }
            return;
        case P::VeilOut:
            tl.t += dt;
            if (tl.t >= 2.4f) tl.phase = P::None;
            return;
        case P::Crossfade:
            tl.t += dt;
            if (tl.t >= 1.2f) tl.phase = P::None;
            return;
    }
}

void keep_crossfade_capture(CrossfadeSlots& slots, std::span<const uint8_t> pixels, uint32_t width,
                            uint32_t height, bool bgr) {
    const std::vector<uint8_t> half = ui::halve_capture(pixels, width, height, bgr);
    CrossfadePicture picture{.pixels = std::vector<uint32_t>(half.size() / 4),
                             .width = (width + 1) / 2,
                             .height = (height + 1) / 2};
    std::memcpy(picture.pixels.data(), half.data(), picture.pixels.size() * 4);
    reset_crossfade_slots(slots, std::move(picture));
}

void draw_trip_overlay(App& app, ui::UiContext& ctx) {
    TripTimeline& tl = app.trip;
    if (tl.phase == TripTimeline::Phase::VeilIn)
        ui::draw_veil(ctx, ui::veil_in_strength(tl.t), tl.target);
    else if (tl.phase == TripTimeline::Phase::VeilOut)
        ui::draw_veil(ctx, ui::veil_out_strength(tl.t), open_place_code(app));
    const float fade = tl.phase == TripTimeline::Phase::Crossfade ? ui::crossfade_strength(tl.t) : 0.0f;
    ui::Texture picture{tl.crossfade_texture, 0, 0};
    if (fade <= 0.001f) {
        // A finished crossfade frees its texture and forgets any picture not shown.
        if (picture) ctx.release(picture);
        tl.crossfade_texture = 0;
        if (tl.phase != TripTimeline::Phase::Capture) (void)take_crossfade_picture(tl.crossfade);
        return;
    }
    if (!picture) {
        const auto still = take_crossfade_picture(tl.crossfade);
        if (!still) return;
        picture = ctx.upload(
            "dimension-crossfade", still->width, still->height,
            std::span(reinterpret_cast<const uint8_t*>(still->pixels.data()), still->pixels.size() * 4));
        tl.crossfade_texture = picture.id;
    }
    ui::draw_crossfade(ctx, picture, fade);
}

}  // namespace mf::app
