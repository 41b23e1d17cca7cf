#include "probe/shared/shots.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "base/files.h"
#include "gpu/frame/timings.h"
#include "gpu/models/world_parts.h"
#include "models/shared/hull_water_masks.h"
#include "rendu/contexte.h"
#include "rendu/ressources.h"
#include "world/stream/scene_view.h"

namespace mf::probe {
namespace {

// libpng's output, buffered into the shared file writer's sink.
struct PngOut {
    base::json::Sink& sink;
    std::string buffer;
    std::optional<Error> error;
};

void png_write_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
    out->buffer.append(reinterpret_cast<const char*>(data), n);
    if (out->buffer.size() >= 8192 && !out->error) {
        if (auto w = out->sink.write(out->buffer); !w) out->error = w.error();
        out->buffer.clear();
    }
}

void png_flush_bytes(png_structp) {}

}  // namespace

Error gpu_error(const rendu::Error& error) {
    Error e(error.chain());
    if (const auto result = error.result()) return std::move(e).with_gpu_result(*result);
    return e;
}

double depth_coverage(std::span<const uint8_t> readback, uint64_t colour_bytes) {
    if (colour_bytes < 4 || readback.size() < colour_bytes) return 0.0;
    const std::span<const uint8_t> depth = readback.subspan(colour_bytes);
    const uint64_t samples = std::min<uint64_t>(depth.size(), colour_bytes) / 4;
    uint64_t covered = 0;
    for (uint64_t i = 0; i < samples; ++i) {
        float d;
        std::memcpy(&d, depth.data() + i * 4, 4);
        covered += d > 0.0f;  // false for NaN
    }
    return double(covered) / double(colour_bytes >> 2);
}

namespace {

// One PNG of 8-bit channels (3: RGB, 4: RGBA), rows top to bottom, through the safe writer.
// `fast` trades size for speed (the shots); otherwise the encoder's defaults.
Result<void> write_png(const std::filesystem::path& path, std::span<const uint8_t> pixels, uint32_t width,
                       uint32_t height, uint32_t channels, bool fast) {
    return base::write_file_atomic(
        path,
        [&](base::json::Sink& sink) -> Result<void> {
            PngOut out{sink, {}, {}};
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            if (!png) return fail("PNG encoder could not start");
            png_infop info = png_create_info_struct(png);
            if (!info || setjmp(png_jmpbuf(png))) {
                png_destroy_write_struct(&png, &info);
                return fail("PNG encoder failed on " + path.string());
            }
            png_set_write_fn(png, &out, png_write_bytes, png_flush_bytes);
            if (fast) {
                png_set_compression_level(png, 1);
                png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
            }
            png_set_IHDR(png, info, width, height, 8,
                         channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (uint32_t y = 0; y < height; ++y)
                png_write_row(png, const_cast<png_bytep>(pixels.data() + uint64_t{y} * width * channels));
            png_write_end(png, nullptr);
            png_destroy_write_struct(&png, &info);
            if (out.error) return fail(*out.error);
            return sink.write(out.buffer);
        },
        false);
}

}  // namespace

Result<void> write_shot_png(const std::filesystem::path& dir, std::string_view name,
                            std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return fail("Probe shot " + std::string(name) + " has no pixels");
    if (rgba.size() < uint64_t{width} * height * 4)
        return fail("Probe shot " + std::string(name) + " is shorter than its image");
    const std::filesystem::path path = dir / (std::string(name) + ".png");
    // A name may hold a subfolder of the output folder, but the shot never makes one.
    if (!std::filesystem::is_directory(path.parent_path()))
        return fail(Error::from_errno(ENOENT, path.string()));
    return write_png(path, rgba, width, height, 4, true);
}

Result<void> write_rgb_png(const std::filesystem::path& path, std::span<const uint8_t> rgb, uint32_t width,
                           uint32_t height) {
    if (width == 0 || height == 0 || rgb.size() < uint64_t{width} * height * 3)
        return fail("The image for " + path.string() + " is shorter than its size");
    return write_png(path, rgb, width, height, 3, false);
}

Result<void> write_rgba_png(const std::filesystem::path& path, std::span<const uint8_t> rgba, uint32_t width,
                            uint32_t height) {
    if (width == 0 || height == 0 || rgba.size() < uint64_t{width} * height * 4)
        return fail("The image for " + path.string() + " is shorter than its size");
    return write_png(path, rgba, width, height, 4, false);
}

Result<std::vector<uint8_t>> read_back(const ProbeContext& ctx, bool depth) {
    if (!ctx.has_gpu()) return fail("Probe readback needs the GPU context");
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    auto bytes = rendu::read_buffer_bytes(*ctx.readback, *ctx.gpu, depth ? 2 * n : n);
    if (!bytes) return fail(gpu_error(bytes.error()));
    return std::move(*bytes);
}

Result<double> save_probe_shot(const ProbeContext& ctx, std::string_view name) {
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const uint64_t n = uint64_t{ctx.target->width} * ctx.target->height * ctx.target->bytes_per_pixel;
    const double coverage = depth_coverage(*bytes, n);
    if (auto w = write_shot_png(ctx.out_dir, name, std::span(*bytes).first(n), ctx.target->width,
                                ctx.target->height);
        !w)
        return fail(std::move(w.error()));
    return coverage;
}

bool starts_new_view(std::optional<ProbeCamera>& last, const ProbeCamera& camera) {
    const bool same =
        last && last->eye == camera.eye && last->target == camera.target && last->fov == camera.fov;
    last = camera;
    return !same;
}

Result<gpu::RenderStats> render_probe_frame(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                            gpu::StreamingUpdate& update,
                                            std::span<const gpu::PosedPart> parts,
                                            std::span<const world::ShapeInstance> instances, bool under_water,
                                            std::optional<double> now,
                                            std::optional<std::array<float, 3>> push) {
    if (!ctx.has_gpu() || !ctx.world) return fail("Probe frames need the GPU context and the probe world");
    // The first frame of the run takes in what the world's generation built.
    if (!ctx.harvest.meshes.empty() || !ctx.harvest.evicted.empty() || ctx.harvest.horizon) {
        gpu::StreamingUpdate first = ctx.take_harvest();
        gpu::merge_streaming_update(first, std::move(update));
        update = std::move(first);
    }
    // A view starts from no earlier view's history: exposure, footprints, upload counts, shadows.
    if (ctx.last_view && starts_new_view(*ctx.last_view, camera)) gpu::reset_render_scratch(*ctx.renderer);
    gpu::SceneInput scene;
    scene.eye = {camera.eye[0], camera.eye[1], camera.eye[2]};
    scene.target = {camera.target[0], camera.target[1], camera.target[2]};
    scene.fov_y = camera.fov;
    scene.day_clock = time;
    scene.now = now.value_or(time);
    scene.camera_w = under_water ? 1.0f : 0.0f;
    scene.state_byte = ctx.eye_in_lava ? 1 : 0;
    if (push) scene.foot = glm::vec3((*push)[0], (*push)[1], (*push)[2]);
    const world::SceneView view = world::scene_view_of(*ctx.world);
    scene.world = gpu::scene_world_of(view, scene.eye);
    // As the game's frame does: the camera's place in space, by which the sky draws the bodies
    // near it (the sky Moon as a ball once within its zone). No time passes, so no turn eases.
    gpu::ease_curvature(scene.world.curvature, 0.0f, scene.eye);
    gpu::gather_world_parts(view, scene.eye, time, scene.parts);
    scene.parts.insert(scene.parts.end(), parts.begin(), parts.end());
    scene.instances.assign(instances.begin(), instances.end());
    scene.hulls = models::read_hull_masks();
    auto stats = gpu::render_offscreen(*ctx.renderer, *ctx.gpu, *ctx.target, ctx.readback, update, scene);
    if (!stats) return fail(gpu_error(stats.error()));
    return *stats;
}

Result<gpu::RenderStats> render_until_uploaded(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                               gpu::StreamingUpdate& update,
                                               std::span<const world::ShapeInstance> instances,
                                               bool under_water) {
    auto stats = render_probe_frame(ctx, camera, time, update, {}, instances, under_water);
    while (stats && stats->upload.queued != 0) {
        gpu::StreamingUpdate none;
        stats = render_probe_frame(ctx, camera, time, none, {}, instances, under_water);
    }
    return stats;
}

Result<gpu::RenderStats> render_settled_frame(ProbeContext& ctx, const ProbeCamera& camera, float time,
                                              gpu::StreamingUpdate& update) {
    if (auto stats = render_until_uploaded(ctx, camera, time, update); !stats) return stats;
    gpu::StreamingUpdate none;
    return render_probe_frame(ctx, camera, time, none);
}

}  // namespace mf::probe
