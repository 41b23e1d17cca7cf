#include "app/worlds/world_loader.h"

#include <mutex>
#include <system_error>

#include "app/play/open_world.h"
#include "base/log.h"
#include "game/actions/actions_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/new_game.h"
#include "gpu/frame/renderer.h"
#include "save/session.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "world/lod/voxel_lod.h"
#include "world/seeds/world_kind.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"

namespace mf::app {

OpenedSession::OpenedSession() = default;
OpenedSession::OpenedSession(OpenedSession&&) noexcept = default;
OpenedSession& OpenedSession::operator=(OpenedSession&&) noexcept = default;
OpenedSession::~OpenedSession() = default;

world::WorldKind world_kind_for(const world::GeneratorOptions& options) {
    // Flat ground is made from the classic columns, which only Islands worlds generate.
    return options.world_type == world::WorldType::Default ? world::WorldKind::Biomes
                                                           : world::WorldKind::Islands;
}

Result<OpenedSession> open_world_session(const save::SaveStore& store, int32_t view_radius, bool populate_now,
                                         uint64_t seed, uint64_t workers,
                                         const std::function<void(uint8_t)>& progress) {
    if (progress) progress(kLoadStarted);
    auto loaded = save::load_world_save(store, seed);
    if (!loaded) return fail(std::move(loaded.error()));
    const std::optional<save::Saved>& saved = *loaded;

    world::GeneratorOptions options;
    WorldChoice choice{.seed = seed};
    if (saved) {
        options = saved->generator;
        choice.forest = saved->forest;
        choice.kind = saved->terrain;
    } else {
        if (auto meta = save::read_world_meta(store.folder, store.seed_text(seed))) options = meta->options;
        choice.kind = world_kind_for(options);
    }
    world::register_world_settings(seed, options);

    auto open = create_open_world(seed, choice, view_radius, workers);
    if (progress) progress(kLoadWorldBuilt);
    open->game = game::make_game(open->world, populate_now);

    OpenedSession out;
    out.session = std::make_unique<save::WorldSession>(seed);
    out.had_save = saved.has_value();
    game::install_mined_rocks(hands_of(*open->game).mined_rocks, {});
    if (saved) {
        save::apply_saved(*saved, open->world, *open->game, *out.session);
    } else if (options.starter_kit) {
        game::give_starter_kit(*open->game);
    }
    const float clock = game::game_clock(*open->game);
    out.clock = clock > 0.0f ? clock : 0.0f;
    if (!out.session->environment) out.session->environment = save::stored_from_time(out.clock);
    out.environment = *out.session->environment;
    open->scene_world = gpu::scene_world_of(world::scene_view_of(open->world), focus_point(*open));
    out.open = std::move(open);
    return out;
}

Result<OpenedSession> world_loader_thread(LoadRequest request) {
    std::atomic<uint8_t>& cell = *request.progress;
    auto opened = open_world_session(request.store, request.view_radius, request.flag != 0, request.seed,
                                     request.workers, [&](uint8_t stage) { cell.store(stage); });
    if (!opened) return opened;
    cell.store(kLoadSessionOpen);
    OpenWorld& open = *opened->open;
    const glm::vec3 p = focus_point(open);
    // The first pass starts the chunks around the player; what it built waits in the World.
    (void)world::stream_world(open.world, p.x, p.y, p.z);
    return opened;
}

struct WorldLoader::Shared {
    std::mutex lock;
    bool finished = false;
    std::optional<Result<OpenedSession>> result;
};

WorldLoader::WorldLoader(LoadRequest request)
    : shared_(std::make_shared<Shared>()), progress_(request.progress) {
    try {
        thread_ = std::thread([shared = shared_, request = std::move(request)]() mutable {
            std::optional<Result<OpenedSession>> outcome;
            try {
                outcome.emplace(world_loader_thread(std::move(request)));
            } catch (const std::exception& e) {
                base::log("[load] the loading thread ended by an exception: {}", e.what());
                outcome.reset();
            } catch (...) {
                outcome.reset();
            }
            const std::lock_guard guard(shared->lock);
            shared->result = std::move(outcome);
            shared->finished = true;
        });
    } catch (const std::system_error&) {
        const std::lock_guard guard(shared_->lock);
        shared_->result.emplace(fail("failed to spawn thread"));
        shared_->finished = true;
    }
}

WorldLoader::~WorldLoader() {
    if (!thread_.joinable()) return;
    if (finished()) {
        thread_.join();
    } else {
        // The thread keeps the shared record alive and drops its own result when it ends.
        thread_.detach();
    }
}

bool WorldLoader::finished() const {
    const std::lock_guard guard(shared_->lock);
    return shared_->finished;
}

uint8_t WorldLoader::stage() const {
    return progress_->load();
}

Result<OpenedSession> WorldLoader::take() {
    if (thread_.joinable()) thread_.join();
    const std::lock_guard guard(shared_->lock);
    if (!shared_->result) return fail("loading thread panicked");
    Result<OpenedSession> out = std::move(*shared_->result);
    shared_->result.reset();
    return out;
}

}  // namespace mf::app
