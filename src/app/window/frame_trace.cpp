#include "app/window/frame_trace.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "app/play/open_world.h"
#include "app/scene/scene.h"
#include "app/window/app.h"
#include "app/window/debug_view.h"
#include "app/window/graphics.h"
#include "base/log.h"
#include "base/thread.h"
#include "diag/alloc.h"
#include "diag/memory.h"
#include "game/core/player.h"
#include "rendu/memoire.h"
#include "world/stream/world.h"

namespace mf::app {
namespace {

using TraceClock = std::chrono::steady_clock;

// The heap's free bytes, read once a second by a thread of its own: mallinfo2 walks every arena's
// free chunks, which takes milliseconds on the game's heap, too long for a frame.
class HeapGauge {
public:
    HeapGauge() {
        auto started = spawn_named("heap-gauge", [this] {
            std::unique_lock lock(mutex_);
            do {
                lock.unlock();
                diag::set_gauge(diag::Gauge::HeapFreeMib, mallinfo2().fordblks);
                lock.lock();
            } while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; }));
        });
        // Without the thread the gauge stays unset, as nothing else depends on it.
        if (started) thread_ = std::move(*started);
    }
    ~HeapGauge() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) (void)thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    JoinHandle<void> thread_;
};

void publish_renderer_gauges(const gpu::Renderer& renderer) {
    uint64_t mesh_bytes = 0;
    for (const auto& [key, chunk] : renderer.meshes.chunks)
        if (chunk.buffer) mesh_bytes += chunk.buffer->size;
    for (const gpu::QueuedChunkMesh& queued : renderer.meshes.queue)
        mesh_bytes += gpu::chunk_image_size(queued);
    diag::set_gauge(diag::Gauge::Meshes, renderer.meshes.chunks.size());
    diag::set_gauge(diag::Gauge::MeshMib, mesh_bytes);
    diag::set_gauge(diag::Gauge::HorizonMib, renderer.horizon_buffer ? renderer.horizon_buffer->size : 0);
    uint64_t staging = 0;
    for (const gpu::FrameResources& slot : renderer.frames)
        staging += slot.staging.size;
    diag::set_gauge(diag::Gauge::StagingMib, staging);
}

}  // namespace

std::string device_holder_label(std::string_view origin) {
    // The render library names its own holders in its language; the log speaks English.
    constexpr std::string_view kSparse = " (morceau épars)";
    std::string suffix;
    if (origin.ends_with(kSparse)) {
        origin.remove_suffix(kSparse.size());
        suffix = " (sparse piece)";
    }
    constexpr std::string_view kShared = "bloc partagé (type ";
    if (origin.starts_with(kShared))
        return "shared block (type " + std::string(origin.substr(kShared.size())) + suffix;
    if (origin == "cible de rendu") return "render target" + suffix;
    return std::string(origin) + suffix;
}

namespace {

// The origins holding the most device memory, largest first, as "holder n MiB" separated by commas.
std::string largest_device_holders(std::size_t count) {
    auto list = rendu::live_allocations_by_origin();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    std::string text;
    for (std::size_t i = 0; i < list.size() && i < count; ++i) {
        if (!text.empty()) text += ", ";
        text += fmt::format("{} {} MiB", device_holder_label(list[i].origin), list[i].bytes >> 20);
    }
    return text;
}

}  // namespace

diag::FrameTraceRecords frame_trace_records(const world::World& world, const game::Player* player,
                                            const diag::RenderStats& render) {
    diag::FrameTraceRecords r;
    const world::StreamCounts counts = world.stream_counts();
    r.world = {counts.loaded, counts.in_flight, counts.workers};
    r.render = render;
    if (player) {
        r.mode = player->mode == game::GameMode::Dreamer ? diag::Mode::Dreamer : diag::Mode::Normal;
        r.camera = static_cast<diag::CameraView>(std::min<uint8_t>(player->camera_mode, 2));
    }
    return r;
}

diag::Value::Object frame_trace_members(uint64_t frames, double frame_seconds,
                                        const std::array<float, 13>& shell, const SceneTimes& scene) {
    auto ms = [&](diag::CpuSystem s) { return diag::finite_or_null(shell[static_cast<size_t>(s)]); };
    // The systems the frame routine times itself; the others are the renderer's or never timed.
    diag::Value::Object shell_ms{
        {"sim", ms(diag::CpuSystem::Sim)},   {"stream", ms(diag::CpuSystem::Stream)},
        {"ui", ms(diag::CpuSystem::Ui)},     {"prepare", ms(diag::CpuSystem::Prepare)},
        {"wait", ms(diag::CpuSystem::Wait)}, {"present", ms(diag::CpuSystem::Render)}};
    diag::Value::Object scene_ms{{"camera", diag::finite_or_null(scene.camera)},
                                 {"world_parts", diag::finite_or_null(scene.world_parts)},
                                 {"trees", diag::finite_or_null(scene.trees)},
                                 {"actors", diag::finite_or_null(scene.actors)},
                                 {"objects", diag::finite_or_null(scene.objects)}};
    return {{"frames", frames},
            {"frame_ms", diag::finite_or_null(frame_seconds * 1000.0)},
            {"shell_ms", std::move(shell_ms)},
            {"scene_ms", std::move(scene_ms)}};
}

bool pass_timings_read(const App& app) {
    return app.args.trace.has_value() || debug_view_shown(app.debug);
}

void note_rendered_frame(App& app, const diag::RenderStats& stats, const SceneTimes& scene) {
    app.last_render = stats;
    publish_memory_figures(app);
    if (!app.args.trace || app.trace_failed) return;
    const world::World* world = open_world(app);
    if (!world) return;
    if (!app.trace) {
        auto opened = diag::FrameTrace::open(*app.args.trace);
        if (!opened) {
            base::log("[trace] {}", opened.error().message());
            app.trace_failed = true;
            return;
        }
        app.trace = std::move(*opened);
    }
    diag::Value::Object own = frame_trace_members(app.frames, app.frame_seconds, app.shell_cpu_ms, scene);
    // The shadow maps (far, still near, live near) the frame redrew.
    if (app.graphics && app.graphics->renderer) {
        const gpu::ShadowRedraws& redraws = app.graphics->renderer->shadow_redraws;
        own.insert_or_assign("shadow_redraw", diag::Value::Array{redraws.far, redraws.near, redraws.live});
    }
    const auto line =
        diag::frame_trace_object(frame_trace_records(*world, open_player(app), stats), std::move(own));
    if (auto written = app.trace->write(line); !written) {
        base::log("[trace] {}", written.error().message());
        app.trace.reset();
        app.trace_failed = true;
    }
}

}  // namespace mf::app

namespace mf::app {

void publish_memory_figures(App& app) {
    static TraceClock::time_point last_gauges{}, last_log{};
    const auto now = TraceClock::now();
    if (now - last_gauges < std::chrono::seconds(1)) return;
    last_gauges = now;
    if (const world::World* world = open_world(app)) {
        const world::ChunkStorage c = world->chunk_storage();
        diag::set_gauge(diag::Gauge::Chunks, c.chunks);
        diag::set_gauge(diag::Gauge::ChunkBlocksMib, c.block_bytes);
        diag::set_gauge(diag::Gauge::ChunkAuxMib, c.aux_bytes);
    }
    if (app.graphics && app.graphics->renderer) publish_renderer_gauges(*app.graphics->renderer);
    static HeapGauge heap;
    if (now - last_log < std::chrono::seconds(10)) return;
    last_log = now;
    base::log("{}", diag::memory_summary_text(diag::memory_snapshot()));
    base::log("[memory] device memory by holder: {}", largest_device_holders(8));
}

}  // namespace mf::app
