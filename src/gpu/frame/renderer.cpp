#include "gpu/frame/renderer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "base/log.h"
#include "base/pages.h"
#include "base/panic.h"
#include "base/switches.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/frame/timings.h"
#include "gpu/models/model_instances.h"
#include "gpu/terrain/far_cull.h"
#include "models/animated.h"
#include "models/trees/tree_bake.h"
#include "rendu/contexte.h"
#include "rendu/memoire.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/trees/tree_lod.h"

namespace mf::gpu {

namespace {

// The figure arrays in the order the renderer keeps them: colour, then detail.
constexpr texgen::FigureSheet kFigureSheets[] = {texgen::FigureSheet::Colour, texgen::FigureSheet::Detail};

// The largest target whose scene pass draws the sky first on a CPU device (measured with eight
// rasterisers: a frame shorter at 640 x 360, no shorter at 960 x 540, longer at 1280 x 720).
constexpr uint64_t kSkyFirstPixels = 640 * 480;

constexpr VkMemoryPropertyFlags kHostVisible =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

template <class T>
std::span<const uint8_t> bytes_of(const T& value) {
    return {reinterpret_cast<const uint8_t*>(&value), sizeof(T)};
}

void destroy_if(const rendu::Contexte& ctx, rendu::Tampon& b) {
    if (b.buffer) rendu::destroy_buffer(b, ctx);
    b = {};
}

// A plain one-level array of `layers` white-ish pages, standing in for the painted figure pages.
rendu::Result<SampledArray> stand_in_figure_array(const rendu::Contexte& ctx, uint32_t layers) {
    constexpr uint32_t edge = 1;
    std::vector<uint8_t> bytes(size_t(layers) * 4, 200);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, layers};
    region.imageExtent = {edge, edge, 1};
    return create_sampled_array(ctx, edge, layers, VK_FORMAT_R8G8B8A8_UNORM, bytes, {&region, 1});
}

rendu::Result<StandInImage> create_stand_in_image(const rendu::Contexte& ctx) {
    auto image = create_far_map_image(ctx, 1, 1, 1, 0, true);
    if (!image) return rendu::fail(image.error());
    const std::array<uint8_t, 4> texel{0, 0, 0, 0};
    auto staging = staging_buffer_with_bytes(ctx, texel, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (!staging) return rendu::fail(staging.error());
    auto ran = rendu::run_one_time_commands(
        ctx, [&](VkCommandBuffer cmd) { upload_texture_mips(ctx, cmd, staging->buffer, *image, 1, 1); });
    rendu::destroy_buffer(*staging, ctx);
    if (!ran) return rendu::fail(ran.error());
    auto sampler = create_clamp_sampler(ctx, VK_FILTER_NEAREST, false);
    if (!sampler) return rendu::fail(sampler.error());
    return StandInImage{*image, *sampler};
}

void destroy_stand_in_image(const rendu::Contexte& ctx, StandInImage& s) {
    if (s.sampler) vkDestroySampler(ctx.device, s.sampler, nullptr);
    if (s.image.view) vkDestroyImageView(ctx.device, s.image.view, nullptr);
    if (s.image.image) vkDestroyImage(ctx.device, s.image.image, nullptr);
    if (s.image.memory) rendu::free_device_memory(ctx, s.image.memory);
    s = {};
}

rendu::Result<FrameResources> create_frame_resources(const rendu::Contexte& ctx, VkDescriptorSet set) {
    FrameResources f;
    f.descriptor_set = set;
    struct BufferRow {
        rendu::Tampon FrameResources::*slot;
        uint64_t size;
        VkBufferUsageFlags usage;
    };
    const BufferRow buffers[] = {
        {&FrameResources::staging, kStagingBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT},
        {&FrameResources::frame_uniform, sizeof(Frame), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
        {&FrameResources::poses, kPoseBytes,
         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
        {&FrameResources::sky_cells, kSkyCellBytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
        {&FrameResources::weather, sizeof(WeatherBlock), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
        {&FrameResources::timings, kTimestampsPerSlot * kCopiedTimestampBytes,
         VK_BUFFER_USAGE_TRANSFER_DST_BIT},
    };
    for (const BufferRow& row : buffers) {
        auto b = rendu::create_buffer(ctx, row.size, row.usage, kHostVisible);
        if (!b) return rendu::fail(b.error());
        f.*row.slot = *b;
    }
    struct TargetRow {
        rendu::CibleRendu FrameResources::*slot;
        uint32_t w, h;
        VkFormat format;
        bool depth;
    };
    const uint32_t near = near_shadow_size(ctx.logiciel);
    const TargetRow targets[] = {
        {&FrameResources::near_shadow, near, near, depth_format, true},
    };
    for (const TargetRow& row : targets) {
        auto t = rendu::create_render_target(ctx, row.w, row.h, row.format, row.depth);
        if (!t) return rendu::fail(t.error());
        f.*row.slot = *t;
    }
    return f;
}

VkDescriptorImageInfo image_info(VkSampler sampler, VkImageView view, VkImageLayout layout) {
    return {sampler, view, layout};
}

// Before their first bake the far map and the creature tiles point at the 1 × 1 image, so that
// every binding of the set is written; the planet pictures write their own.
void bind_stand_in_images(Renderer& r, const rendu::Contexte& ctx) {
    const VkDescriptorImageInfo info =
        image_info(r.stand_in.sampler, r.stand_in.image.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    for (FrameResources& f : r.frames) {
        std::array<VkWriteDescriptorSet, 2> writes{};
        const uint32_t bindings[] = {far_map_binding, legion_color_binding};
        for (size_t i = 0; i < writes.size(); ++i) {
            writes[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[i].dstSet = f.descriptor_set;
            writes[i].dstBinding = bindings[i];
            writes[i].descriptorCount = 1;
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            writes[i].pImageInfo = &info;
        }
        vkUpdateDescriptorSets(ctx.device, uint32_t(writes.size()), writes.data(), 0, nullptr);
    }
}

void release_list(const rendu::Contexte& ctx, std::vector<rendu::Tampon>& list) {
    for (const rendu::Tampon& b : list)
        rendu::destroy_buffer(b, ctx);
    list.clear();
}

// Replaces the drawn horizon mesh; the old buffer waits in the slot's release list.
rendu::Result<void> swap_horizon_mesh(Renderer& r, const rendu::Contexte& ctx, FrameResources& slot,
                                      const world::HorizonMesh& mesh) {
    if (r.horizon_buffer) slot.release_list.push_back(*r.horizon_buffer);
    r.horizon_buffer.reset();
    r.horizon_range = {};
    r.horizon_blocks.clear();
    r.horizon_cards = mesh.indices.empty() ? 0 : mesh.cards;
    r.horizon_vertices = mesh.indices.empty() ? 0 : mesh.vertices.size();
    if (mesh.indices.empty()) return {};
    std::vector<uint8_t> bytes;
    Box3 box = empty_box();
    std::vector<HorizonBlock> blocks;
    const std::vector<uint32_t> indices = horizon_block_order(mesh, blocks);
    const DrawRange range = pack_vertex_range(mesh.vertices, indices, 0, bytes, box);
    auto buffer = staging_buffer_with_bytes(
        ctx, bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    if (!buffer) return rendu::fail(buffer.error());
    r.horizon_buffer = *buffer;
    r.horizon_range = range;
    r.horizon_blocks = std::move(blocks);
    return {};
}

// Horizontal squared distance from p to the ground square of a chunk.
float chunk_distance2(const glm::vec3& p, const world::ChunkKey& key) {
    const float x0 = float(key.cx * world::kChunkSize), z0 = float(key.cz * world::kChunkSize);
    const float dx = std::max({x0 - p.x, 0.0f, p.x - (x0 + world::kChunkSize)});
    const float dz = std::max({z0 - p.z, 0.0f, p.z - (z0 + world::kChunkSize)});
    return dx * dx + dz * dz;
}

// Paints the figure layers that the frame's model parts read and no frame has painted yet. Layers
// no in-flight frame reads are written, with their own submission, before this frame's commands.
rendu::Result<void> paint_drawn_figure_layers(Renderer& r, const rendu::Contexte& ctx,
                                              std::span<const ActorPose> parts) {
    FigureFill& fill = r.figure_fill;
    if (fill.plan.empty()) return {};
    std::vector<uint32_t> missing;
    for (const ActorPose& part : parts) {
        // A part showing a block tile reads the material pages, never a figure layer.
        if (part.tags.x & models::kBlockTileMaterial) continue;
        const SurfaceLayer s = model_surface_layer(part.tags.x & 0xFFFFu);
        if (s.array != SurfaceArray::Figure || s.layer >= fill.painted.size() || fill.painted[s.layer])
            continue;
        if (std::find(missing.begin(), missing.end(), s.layer) == missing.end()) missing.push_back(s.layer);
    }
    if (missing.empty()) return {};
    std::sort(missing.begin(), missing.end());
    const std::pair<const SampledArray*, uint32_t> arrays[] = {{&r.figure_color, fill.edges[0]},
                                                               {&r.figure_detail, fill.edges[1]}};
    for (size_t i = 0; i < std::size(arrays); ++i) {
        if (!fill.on_demand[i]) continue;
        const auto [array, edge] = arrays[i];
        auto painted = paint_material_layers(ctx, *array, edge, true, missing,
                                             program_figure_writer(fill.plan, edge, kFigureSheets[i]));
        if (!painted) return rendu::fail(painted.error());
    }
    for (const uint32_t layer : missing)
        fill.painted[layer] = true;
    return {};
}

// The block material pages: two strips of 127 pages, each with its mip chain.
rendu::Result<PageArray> material_page_array() {
    const std::array<std::span<const uint8_t>, 2> strips{embedded_material_strip(0),
                                                         embedded_material_strip(1)};
    return load_png_page_array(strips, kMaterialPageEdge, kMaterialPagesPerStrip);
}

// The tree pages: one strip, as many pages as its height holds.
rendu::Result<PageArray> tree_page_array() {
    const auto strip = embedded_tree_strip();
    auto h = png_strip_height(strip);
    if (!h) return rendu::fail(h.error());
    const std::array<std::span<const uint8_t>, 1> strips{strip};
    return load_png_page_array(strips, kTreePageEdge, *h / kTreePageEdge);
}

// A result made early on another thread, or, when none was started (or its thread stopped),
// made here.
template <class T, class F>
rendu::Result<T> take_prepared(JoinHandle<rendu::Result<T>>* handle, F make) {
    if (handle && handle->joinable())
        if (auto joined = handle->join()) return std::move(*joined);
    return make();
}

// Counts the chunks changed this frame into the shadow maps whose volume they cast into, before or after the
// change: the near map's change redraws both maps, the far map's alone redraws the far one. Chunks beyond
// both leave the maps as they are.
void count_shadow_changes(Renderer& r, std::span<const world::ChunkKey> changed,
                          const std::map<world::ChunkKey, Box3>& boxes_before) {
    std::vector<Frustum> near, far;
    if (r.near_cache.valid) near.push_back(frustum_planes(r.near_cache.matrix));
    if (r.far_cache.valid) far.push_back(frustum_planes(r.far_cache.matrix));
    const auto meets = [](const std::vector<Frustum>& volumes, const Box3& box) {
        return std::any_of(volumes.begin(), volumes.end(),
                           [&](const Frustum& f) { return frustum_has_box(f, box); });
    };
    bool near_change = false, far_change = false;
    for (const world::ChunkKey& key : changed) {
        Box3 box = empty_box();
        const auto take = [&](const Box3& b) {
            if (!(b.min[0] <= b.max[0])) return;
            widen(box, b.min[0], b.min[1], b.min[2]);
            widen(box, b.max[0], b.max[1], b.max[2]);
        };
        if (const auto it = boxes_before.find(key); it != boxes_before.end()) take(it->second);
        if (const auto it = r.meshes.chunks.find(key); it != r.meshes.chunks.end())
            take(it->second.packed.box);
        near_change = near_change || meets(near, box);
        far_change = far_change || meets(far, box);
    }
    if (near_change)
        ++r.near_uploads;
    else if (far_change)
        ++r.far_uploads;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

uint32_t near_shadow_size(bool software) {
    return software ? 640 : 1536;
}
uint32_t far_shadow_size(bool software) {
    return software ? 640 : 1024;
}
uint32_t figure_colour_edge(bool software) {
    return software ? kFigureDetailEdge / 2 : kFigureColorEdge;
}
uint32_t figure_detail_edge(bool software) {
    return software ? kFigureDetailEdge / 2 : kFigureDetailEdge;
}

bool env_is_zero(const char* value) {
    if (value == nullptr) return false;
    std::string_view v(value);
    const auto first = v.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos) return false;
    v = v.substr(first, v.find_last_not_of(" \t\n\r\f\v") - first + 1);
    return v == "0";
}

void merge_streaming_update(StreamingUpdate& into, StreamingUpdate&& next) {
    if (next.horizon) into.horizon = std::move(next.horizon);
    if (next.far_bake) {
        // An earlier bake no frame took in: one bake does the work of both.
        into.far_bake = into.far_bake ? world::fold_far_bakes(*into.far_bake, std::move(next.far_bake))
                                      : std::move(next.far_bake);
    }
    for (const world::ChunkKey& key : next.evicted) {
        std::erase_if(into.meshes, [&](const QueuedChunkMesh& m) { return m.key == key; });
        into.evicted.push_back(key);
    }
    for (QueuedChunkMesh& mesh : next.meshes) {
        std::erase_if(into.meshes, [&](const QueuedChunkMesh& m) { return m.key == mesh.key; });
        into.meshes.push_back(std::move(mesh));
    }
}

StreamingUpdate streaming_update_from(world::StreamResult&& result) {
    StreamingUpdate u;
    u.evicted = std::move(result.removed);
    u.horizon = std::move(result.horizon);
    if (result.horizon_bake) u.far_bake = std::move(result.horizon_bake->far);
    u.meshes.reserve(result.built.size());
    for (world::BuiltChunk& b : result.built) {
        const world::ChunkKey key{b.cx, b.cz};
        u.meshes.push_back(QueuedChunkMesh{key, std::move(b)});
    }
    return u;
}

SceneWorld scene_world_of(const world::SceneView& world, const glm::vec3& arrival) {
    SceneWorld out;
    out.moon = world.kind == world::WorldKind::Moon;
    out.dimension = dimension_of_world_kind(static_cast<uint8_t>(world.kind));
    out.circumference = world::world_circumferences().planet;
    // Dimension byte 8: the home world.
    if (out.dimension == 8) out.overworld_circumference = world::world_circumferences().overworld;
    out.curvature.world = round_world_of_kind(static_cast<uint8_t>(world.kind));
    record_curvature_arrival(out.curvature, arrival);
    // The view knows its place in space from its first frame (the sky Moon's ball hangs there).
    ease_curvature(out.curvature, 0.0f, arrival);
    take_scene_waves(out, world);
    return out;
}

void take_scene_waves(SceneWorld& scene, const world::SceneView& world) {
    scene.wave_strength = world.wave_strength;
    scene.wave_clock = world.wave_clock;
}

void apply_view_update(Renderer& r, FrameResources& slot, StreamingUpdate& update) {
    auto& queue = r.meshes.queue;
    for (const world::ChunkKey& key : update.evicted) {
        std::erase_if(queue, [&](const QueuedChunkMesh& q) { return q.key == key; });
        r.eviction_set.push_back(key);
    }
    for (QueuedChunkMesh& mesh : update.meshes) {
        note_chunk_lanterns(r.known_lanterns, mesh.key, mesh.mesh.light);
        if (r.meshes.chunks.contains(mesh.key)) {
            std::erase_if(queue, [&](const QueuedChunkMesh& q) { return q.key == mesh.key; });
            queue.push_front(std::move(mesh));
            continue;
        }
        auto it = std::find_if(queue.begin(), queue.end(),
                               [&](const QueuedChunkMesh& q) { return q.key == mesh.key; });
        if (it != queue.end()) {
            *it = std::move(mesh);
        } else {
            queue.push_back(std::move(mesh));
        }
    }
    update.meshes.clear();
    update.evicted.clear();
    for (const world::ChunkKey& key : r.eviction_set)
        remove_chunk_mesh(r.meshes, key, slot.release_list);
    r.eviction_set.clear();
}

RendererPrep::~RendererPrep() {
    if (material.joinable()) (void)material.join();
    if (trees.joinable()) (void)trees.join();
    if (geometry.joinable()) (void)geometry.join();
}

std::shared_ptr<RendererPrep> start_renderer_prep() {
    auto prep = std::make_shared<RendererPrep>();
    if (auto t = spawn_named("prep-materials", material_page_array)) prep->material = std::move(*t);
    if (auto t = spawn_named("prep-trees", tree_page_array)) prep->trees = std::move(*t);
    if (auto t = spawn_named("prep-models", [] { return pack_model_geometry(models::shape_atlas().shapes); }))
        prep->geometry = std::move(*t);
    return prep;
}

rendu::Result<Renderer> create_renderer(const rendu::Contexte& ctx, uint32_t width, uint32_t height,
                                        VkFormat format, const RendererOptions& options) {
    Renderer r;
    r.variants_on_demand = options.variants_on_demand;
    auto pipelines = create_pipelines(ctx, format, options.variants_on_demand);
    if (!pipelines) return rendu::fail(pipelines.error());
    r.pipelines = *pipelines;

    // Texture arrays, each finished before the next.
    RendererPrep* prep = options.prep.get();
    {
        auto pages = take_prepared(prep ? &prep->material : nullptr, material_page_array);
        if (!pages) return rendu::fail(pages.error());
        auto made = create_sampled_array(ctx, kMaterialPageEdge, 2 * kMaterialPagesPerStrip,
                                         VK_FORMAT_R8G8B8A8_SRGB, pages->bytes, pages->regions);
        if (!made) return rendu::fail(made.error());
        r.material_pages = *made;
    }
    struct FigureRow {
        SampledArray Renderer::*slot;
        uint32_t edge;
        VkFormat compressed, plain;
    };
    const FigureRow figures[] = {
        {&Renderer::figure_color, figure_colour_edge(ctx.logiciel), VK_FORMAT_BC7_SRGB_BLOCK,
         VK_FORMAT_R8G8B8A8_SRGB},
        {&Renderer::figure_detail, figure_detail_edge(ctx.logiciel), VK_FORMAT_BC7_UNORM_BLOCK,
         VK_FORMAT_R8G8B8A8_UNORM},
    };
    for (size_t i = 0; i < std::size(figures); ++i) {
        const FigureRow& row = figures[i];
        if (options.stand_in_figures) {
            auto made = stand_in_figure_array(ctx, kFigureLayers);
            if (!made) return rendu::fail(made.error());
            r.*row.slot = *made;
            continue;
        }
        if (model_material_decoded(ctx, row.compressed, options.compressed_figures_on_software)) {
            auto plan = program_figure_plan();
            if (!plan) return rendu::fail(plan.error());
            auto made = create_material_array(ctx, uint32_t(plan->size()), row.edge, row.plain);
            if (!made) return rendu::fail(made.error());
            r.*row.slot = *made;
            r.figure_fill.plan = std::move(*plan);
            r.figure_fill.painted.assign(r.figure_fill.plan.size(), false);
            r.figure_fill.on_demand[i] = true;
            r.figure_fill.edges[i] = row.edge;
            continue;
        }
        auto made = load_program_figure_material(ctx, row.edge, kFigureSheets[i], row.compressed, row.plain,
                                                 options.compressed_figures_on_software);
        if (!made) return rendu::fail(made.error());
        r.*row.slot = *made;
    }
    std::vector<bool> opaque_tree_pages;
    {
        auto pages = take_prepared(prep ? &prep->trees : nullptr, tree_page_array);
        if (!pages) return rendu::fail(pages.error());
        opaque_tree_pages = opaque_layers(*pages);
        const auto count = uint32_t(pages->regions.size() / mip_level_count(kTreePageEdge));
        auto made = create_sampled_array(ctx, kTreePageEdge, count, VK_FORMAT_R8G8B8A8_SRGB, pages->bytes,
                                         pages->regions);
        if (!made) return rendu::fail(made.error());
        r.tree_pages = *made;
    }
    {
        auto geometry = [&]() -> rendu::Result<ModelGeometry> {
            if (options.model_shapes) return build_model_geometry(ctx, *options.model_shapes);
            auto packed = take_prepared(prep ? &prep->geometry : nullptr,
                                        [] { return pack_model_geometry(models::shape_atlas().shapes); });
            if (!packed) return rendu::fail(packed.error());
            return upload_model_geometry(ctx, std::move(*packed));
        }();
        if (!geometry) return rendu::fail(geometry.error());
        r.model_geometry = std::move(*geometry);
        r.model_geometry.uncut =
            uncut_shapes(r.model_geometry.marks, r.model_geometry.cuts, opaque_tree_pages);
        // Shapes handed in by the caller have no known making: their back faces are drawn, and their
        // parts' reach boxes stand for their shapes' boxes.
        if (!options.model_shapes) {
            r.model_geometry.bounds = models::shape_bounds();
            r.model_geometry.closed =
                closed_shapes(models::tree_built_shapes(models::animated_models(), models::first_shape_ids(),
                                                        r.model_geometry.ranges.size()),
                              r.model_geometry.marks, r.model_geometry.sides, opaque_tree_pages);
        }
        const ModelGeometry& g = r.model_geometry;
        uint64_t indices = 0;
        // Equal shapes share one run of vertices: the runs are the gaps between distinct offsets.
        std::vector<int64_t> starts{int64_t(g.index_offset / sizeof(ModelVertex))};
        for (const ShapeRange& range : g.ranges) {
            indices += range.index_count;
            starts.push_back(range.vertex_offset);
        }
        std::sort(starts.begin(), starts.end());
        int64_t widest = 0;
        for (size_t n = 1; n < starts.size(); ++n)
            widest = std::max(widest, starts[n] - starts[n - 1]);
        uint64_t sorted = 0, sorted_indices = 0, on_axes = 0;
        for (const ShapeFaces& faces : g.faces) {
            ++sorted;
            for (const FaceRange& f : faces.ranges) {
                sorted_indices += f.index_count;
                if (f.direction < kNoDirection) on_axes += f.index_count;
            }
        }
        base::log(
            "[gpu] model shapes: {} shapes, {} vertices ({:.1f} MiB), {} indices ({:.1f} MiB), at most {} "
            "vertices a shape; {} sorted by face direction, {:.1f} % of their triangles along an axis",
            g.ranges.size(), g.index_offset / sizeof(ModelVertex), double(g.index_offset) / (1 << 20),
            indices, double(g.buffer.size - g.index_offset) / (1 << 20), widest, sorted,
            sorted_indices ? 100.0 * double(on_axes) / double(sorted_indices) : 0.0);
    }

    auto linear = create_clamp_sampler(ctx, VK_FILTER_LINEAR, false);
    if (!linear) return rendu::fail(linear.error());
    r.linear_sampler = *linear;
    auto nearest = create_clamp_sampler(ctx, VK_FILTER_NEAREST, false);
    if (!nearest) return rendu::fail(nearest.error());
    r.nearest_sampler = *nearest;
    auto shadow = create_clamp_sampler(ctx, VK_FILTER_LINEAR, true);
    if (!shadow) return rendu::fail(shadow.error());
    r.shadow_sampler = *shadow;

    auto meter =
        rendu::create_buffer(ctx, sizeof(CameraMeter), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kHostVisible);
    if (!meter) return rendu::fail(meter.error());
    r.camera_meter = *meter;
    const std::array<float, 4> unmeasured{1.0f, 0.0f, 0.0f, 0.0f};
    if (auto w = rendu::write_buffer_bytes(r.camera_meter, ctx, bytes_of(unmeasured)); !w)
        return rendu::fail(w.error());

    const std::vector<uint16_t> blade_indices = grass_index_buffer();
    auto grass = rendu::create_buffer(ctx, blade_indices.size() * sizeof(uint16_t),
                                      VK_BUFFER_USAGE_INDEX_BUFFER_BIT, kHostVisible);
    if (!grass) return rendu::fail(grass.error());
    r.grass_indices = *grass;
    const std::span<const uint8_t> blade_bytes(reinterpret_cast<const uint8_t*>(blade_indices.data()),
                                               blade_indices.size() * sizeof(uint16_t));
    if (auto w = rendu::write_buffer_bytes(r.grass_indices, ctx, blade_bytes); !w)
        return rendu::fail(w.error());

    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 8},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 24},
    };
    VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pool.maxSets = 2;
    pool.poolSizeCount = 3;
    pool.pPoolSizes = sizes;
    if (VkResult e = vkCreateDescriptorPool(ctx.device, &pool, nullptr, &r.descriptor_pool); e != VK_SUCCESS)
        return rendu::fail(e);
    const std::array<VkDescriptorSetLayout, 2> layouts{r.pipelines.set_layout, r.pipelines.set_layout};
    std::array<VkDescriptorSet, 2> sets{};
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorPool = r.descriptor_pool;
    alloc.descriptorSetCount = 2;
    alloc.pSetLayouts = layouts.data();
    if (VkResult e = vkAllocateDescriptorSets(ctx.device, &alloc, sets.data()); e != VK_SUCCESS)
        return rendu::fail(e);
    for (uint32_t i = 0; i < kFrameSlots; ++i) {
        auto f = create_frame_resources(ctx, sets[i]);
        if (!f) return rendu::fail(f.error());
        r.frames[i] = std::move(*f);
    }
    for (const auto& [map, side] : {std::pair{&r.near_still_shadow, near_shadow_size(ctx.logiciel)},
                                    std::pair{&r.far_shadow, far_shadow_size(ctx.logiciel)}}) {
        auto t = rendu::create_render_target(ctx, side, side, depth_format, true);
        if (!t) return rendu::fail(t.error());
        *map = *t;
    }
    for (const auto& [target, format] :
         {std::pair{&r.scene_color, hdr_format}, std::pair{&r.scene_depth, depth_format},
          std::pair{&r.depth_copy, depth_format}}) {
        auto t = rendu::create_render_target(ctx, width, height, format, format == depth_format);
        if (!t) return rendu::fail(t.error());
        *target = *t;
    }

    r.draw_multi_indexed = ctx.draw_multi_indexed;
    // A GPU runs the draws as they come; lavapipe's rasterisers wait for a hand-over.
    r.hand_over_triangles = ctx.logiciel ? 20'000 : 0;
    r.stamps_hand_over = ctx.logiciel;
    r.sky_first_pixels = ctx.logiciel ? kSkyFirstPixels : 0;
    r.grass_after_terrain = ctx.logiciel;
    if (ctx.timestamp_period > 0.0f) {
        VkQueryPoolCreateInfo q{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
        q.queryType = VK_QUERY_TYPE_TIMESTAMP;
        q.queryCount = kQueriesPerSlot * kFrameSlots;
        if (VkResult e = vkCreateQueryPool(ctx.device, &q, nullptr, &r.query_pool); e != VK_SUCCESS)
            return rendu::fail(e);
    }
    const auto waves = base::switch_value(base::Switch::Waves);
    r.wave_mode = env_is_zero(waves ? waves->c_str() : nullptr) ? 2.0f : 0.0f;
    r.light_diag = light_diag_mode();
    r.instances.reserve(1024);

    auto stand_in = create_stand_in_image(ctx);
    if (!stand_in) return rendu::fail(stand_in.error());
    r.stand_in = *stand_in;
    auto far_map = create_far_map_gpu(ctx);
    if (!far_map) return rendu::fail(far_map.error());
    r.far_map = *far_map;
    auto planets = create_planet_images(ctx, planet_image_binding);
    if (!planets) return rendu::fail(planets.error());
    r.planet_images = std::move(*planets);
    auto relief = create_planet_images(ctx, body_relief_binding);
    if (!relief) return rendu::fail(relief.error());
    r.body_relief = std::move(*relief);

    r.width = width;
    r.height = height;
    r.camera_view = camera_view_for(ctx.properties.limits, width, height);
    r.format = format;
    r.sun_w = 0.32f;
    bind_stand_in_images(r, ctx);
    auto tiles = create_legion_tile_image(ctx, false, legion_dropped_levels(ctx.logiciel),
                                          legion_cleared_whole(ctx.logiciel));
    if (!tiles) return rendu::fail(tiles.error());
    r.legion_tiles = *tiles;
    const std::array<VkDescriptorSet, kFrameSlots> tile_sets{r.frames[0].descriptor_set,
                                                             r.frames[1].descriptor_set};
    bind_legion_tiles(r.legion_tiles, ctx, tile_sets);
    write_frame_descriptors(r, ctx);
    ctx.pipeline_store.stats->late_flag.store(true);
    return r;
}

void write_frame_descriptors(Renderer& r, const rendu::Contexte& ctx) {
    for (FrameResources& f : r.frames) {
        const VkDescriptorBufferInfo poses{f.poses.buffer, 0, f.pose_bytes};
        VkWriteDescriptorSet pw{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        pw.dstSet = f.descriptor_set;
        pw.dstBinding = streamed_poses_binding;
        pw.descriptorCount = 1;
        pw.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        pw.pBufferInfo = &poses;
        vkUpdateDescriptorSets(ctx.device, 1, &pw, 0, nullptr);

        const VkDescriptorBufferInfo buffers[] = {
            {f.frame_uniform.buffer, 0, sizeof(Frame)},
            {r.camera_meter.buffer, 0, sizeof(CameraMeter)},
            {f.sky_cells.buffer, 0, kSkyCellBytes},
            {f.weather.buffer, 0, sizeof(WeatherBlock)},
        };
        const VkImageLayout ro = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        const VkImageLayout depth_ro = VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL;
        const VkDescriptorImageInfo images[] = {
            {r.material_pages.sampler, r.material_pages.view, ro},
            {r.shadow_sampler, f.near_shadow.view, depth_ro},
            {r.linear_sampler, r.scene_color.view, ro},
            {r.nearest_sampler, r.scene_depth.view, depth_ro},
            {r.figure_color.sampler, r.figure_color.view, ro},
            {r.shadow_sampler, r.far_shadow.view, depth_ro},
            {r.figure_detail.sampler, r.figure_detail.view, ro},
            {r.tree_pages.sampler, r.tree_pages.view, ro},
        };
        const uint32_t buffer_bindings[] = {frame_binding, camera_meter_binding, sky_cells_binding,
                                            weather_block_binding};
        const VkDescriptorType buffer_types[] = {
            VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
            VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER};
        const uint32_t image_bindings[] = {
            tiles_binding,        shadow_map_binding,     scene_color_binding,   scene_depth_binding,
            figure_color_binding, far_shadow_map_binding, figure_detail_binding, tree_tiles_binding};
        std::array<VkWriteDescriptorSet, 12> writes{};
        for (size_t i = 0; i < 12; ++i) {
            VkWriteDescriptorSet& w = writes[i];
            w = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            w.dstSet = f.descriptor_set;
            w.descriptorCount = 1;
            if (i < 4) {
                w.dstBinding = buffer_bindings[i];
                w.descriptorType = buffer_types[i];
                w.pBufferInfo = &buffers[i];
            } else {
                w.dstBinding = image_bindings[i - 4];
                w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                w.pImageInfo = &images[i - 4];
            }
        }
        vkUpdateDescriptorSets(ctx.device, uint32_t(writes.size()), writes.data(), 0, nullptr);
    }
}

rendu::Result<void> rebuild_world_gpu(Renderer& r, const rendu::Contexte& ctx, uint32_t width,
                                      uint32_t height, VkFormat format) {
    if (format != r.format) {
        auto& stats = *ctx.pipeline_store.stats;
        stats.late_flag.store(false);
        stats.late.store(0);
        auto made = create_pipelines(ctx, format, r.variants_on_demand);
        if (!made) return rendu::fail(made.error());
        destroy_pipelines(ctx, r.pipelines);
        r.pipelines = *made;
        r.format = format;
        stats.late_flag.store(true);
    }
    if (width != r.width || height != r.height) {
        for (const auto& [target, format] :
             {std::pair{&r.scene_color, hdr_format}, std::pair{&r.scene_depth, depth_format},
              std::pair{&r.depth_copy, depth_format}}) {
            auto t = rendu::create_render_target(ctx, width, height, format, format == depth_format);
            if (!t) return rendu::fail(t.error());
            std::swap(*target, *t);
            rendu::destroy_render_target(ctx, *t);
        }
        r.width = width;
        r.height = height;
        r.camera_view = camera_view_for(ctx.properties.limits, width, height);
        write_frame_descriptors(r, ctx);
    }
    return {};
}

void destroy_renderer(Renderer& r, const rendu::Contexte& ctx) {
    destroy_if(ctx, r.camera_meter);
    destroy_if(ctx, r.grass_indices);
    if (r.query_pool) vkDestroyQueryPool(ctx.device, r.query_pool, nullptr);
    r.query_pool = VK_NULL_HANDLE;
    stop_pass_statistics(r, ctx);
    if (r.descriptor_pool) vkDestroyDescriptorPool(ctx.device, r.descriptor_pool, nullptr);
    r.descriptor_pool = VK_NULL_HANDLE;
    for (VkSampler* s : {&r.linear_sampler, &r.nearest_sampler, &r.shadow_sampler}) {
        if (*s) vkDestroySampler(ctx.device, *s, nullptr);
        *s = VK_NULL_HANDLE;
    }
    for (FrameResources& f : r.frames) {
        release_list(ctx, f.release_list);
        destroy_if(ctx, f.staging);
        destroy_if(ctx, f.frame_uniform);
        destroy_if(ctx, f.poses);
        destroy_if(ctx, f.sky_cells);
        destroy_if(ctx, f.weather);
        destroy_if(ctx, f.timings);
        rendu::destroy_render_target(ctx, f.near_shadow);
    }
    rendu::destroy_render_target(ctx, r.near_still_shadow);
    rendu::destroy_render_target(ctx, r.far_shadow);
    rendu::destroy_render_target(ctx, r.scene_color);
    rendu::destroy_render_target(ctx, r.scene_depth);
    rendu::destroy_render_target(ctx, r.depth_copy);
    for (auto& [key, chunk] : r.meshes.chunks)
        if (chunk.buffer) rendu::destroy_buffer(*chunk.buffer, ctx);
    r.meshes.chunks.clear();
    if (r.horizon_buffer) rendu::destroy_buffer(*r.horizon_buffer, ctx);
    r.horizon_buffer.reset();
    release_far_map_buffers(r.far_swap, ctx);
    for (SampledArray* a : {&r.material_pages, &r.figure_color, &r.figure_detail, &r.tree_pages})
        destroy_sampled_array(ctx, *a);
    destroy_stand_in_image(ctx, r.stand_in);
    destroy_far_map_gpu(ctx, r.far_map);
    destroy_legion_tile_image(r.legion_tiles, ctx);
    destroy_planet_images(ctx, r.planet_images);
    destroy_planet_images(ctx, r.body_relief);
    destroy_model_geometry(r.model_geometry, ctx);
    destroy_pipelines(ctx, r.pipelines);
}

void set_sky_override(Renderer& r, float clock, const std::array<float, 4>& weather) {
    r.sky_override.enabled = 1;
    r.sky_override.clock = clock;
    for (size_t i = 0; i < weather.size(); ++i)
        r.sky_override.weather[i] = weather[i] < 0.0f ? 0.0f : weather[i] > 1.0f ? 1.0f : weather[i];
}

void clear_sky_override(Renderer& r) {
    r.sky_override.enabled = 0;
}

void reset_render_scratch(Renderer& r) {
    r.camera_sample = {};
    r.footprints = {};
    r.near_uploads = 0;
    r.far_uploads = 0;
    r.far_casters = 0;
    r.close_uploads = 0;
    r.plant_levels = {};
    // The parts' levels are kept across frames like the plants': a view drawn after others would
    // otherwise start from their levels and thresholds.
    world::clear_tree_lod_state(part_level_state());
    // The counters start again from 0, so a shadow kept from before could match a later key.
    r.near_cache.valid = false;
    r.far_cache.valid = false;
    for (FrameResources& slot : r.frames)
        slot.near_live.valid = false;
}

void set_renderer_block(Renderer& r, std::span<const std::byte> bytes) {
    r.sky_effects.assign(bytes.begin(), bytes.end());
    ++r.sky_effects_generation;
}

FrameSettings frame_settings(const Renderer& r, uint32_t slot_index, bool software) {
    const FrameResources& slot = r.frames[slot_index];
    FrameSettings s;
    s.width = r.width;
    s.height = r.height;
    s.software = software;
    s.sun_w = r.sun_w;
    s.wave_mode = r.wave_mode;
    s.water_readout = r.water_readout;
    s.lighting_control = r.lighting_control;
    s.lamp_light_mode = r.lamp_light_mode;
    s.fallback_tints = r.fallback_tints;
    s.view = r.view;
    s.light_diag = r.light_diag;
    s.near_shadow_texels = slot.near_shadow.width;
    s.far_shadow_texels = r.far_shadow.width;
    s.near_uploads = r.near_uploads;
    s.far_uploads = r.far_uploads;
    s.known_lanterns = r.known_lanterns.all;
    s.far_light_clusters = r.far_light_clusters;
    s.shape_weights = r.model_geometry.weights;
    s.sky = r.sky_override;
    s.detail = world::detail_factor();
    s.reduced_grass = r.reduced_grass;
    s.hide_floors = r.hide_floors;
    s.hide_behind_land = r.hide_behind_land;
    s.coarse_parts = r.coarse_parts;
    s.moon_relief = r.body_relief.generation > 0;
    return s;
}

void release_idle_staging(const rendu::Contexte& ctx, FrameResources& slot, uint64_t staged) {
    if (staged > 0) {
        slot.idle_staging_frames = 0;
        slot.staging_released = false;
        return;
    }
    if (slot.staging_released || ++slot.idle_staging_frames < kStagingIdleFrames) return;
    if (!ctx.logiciel || slot.staging.memory == VK_NULL_HANDLE) return;
    void* at = nullptr;
    if (vkMapMemory(ctx.device, slot.staging.memory, slot.staging.offset, slot.staging.size, 0, &at) !=
        VK_SUCCESS)
        return;
    base::release_spent_pages({static_cast<std::byte*>(at), slot.staging.size});
    vkUnmapMemory(ctx.device, slot.staging.memory);
    slot.staging_released = true;
}

rendu::Result<void> record_uploads(Renderer& r, const rendu::Contexte& ctx, uint32_t slot_index,
                                   VkCommandBuffer cmd, const glm::vec3& eye, StreamingUpdate& update,
                                   RenderStats& stats) {
    FrameResources& slot = r.frames[slot_index];
    copy_slot_timestamps(r, cmd, slot_index);
    copy_slot_statistics(r, cmd, slot_index);
    if (r.query_pool) vkCmdResetQueryPool(cmd, r.query_pool, slot_first_query(slot_index), kQueriesPerSlot);
    write_timestamp(r, cmd, slot_index, 0);
    release_list(ctx, slot.release_list);

    std::vector<world::ChunkKey> changed = update.evicted;
    // The boxes of the changed chunks before the change: what they cast until now.
    std::map<world::ChunkKey, Box3> boxes_before;
    const auto note_box_before = [&](const world::ChunkKey& key) {
        if (const auto it = r.meshes.chunks.find(key); it != r.meshes.chunks.end())
            boxes_before.emplace(key, it->second.packed.box);
    };
    for (const world::ChunkKey& key : update.evicted)
        note_box_before(key);
    apply_view_update(r, slot, update);
    std::vector<world::ChunkKey> queued_before;
    for (const QueuedChunkMesh& q : r.meshes.queue) {
        queued_before.push_back(q.key);
        note_box_before(q.key);
    }
    auto step = upload_chunk_meshes(ctx, r.meshes, cmd, slot.staging, slot.release_list);
    if (!step) return rendu::fail(step.error());
    release_idle_staging(ctx, slot, r.meshes.staged);
    if (step->uploaded > 0) {
        memory_barrier(cmd, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                       VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT,
                       VK_ACCESS_2_INDEX_READ_BIT | VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT);
        for (const world::ChunkKey& key : queued_before)
            if (std::none_of(r.meshes.queue.begin(), r.meshes.queue.end(),
                             [&](const QueuedChunkMesh& q) { return q.key == key; }))
                changed.push_back(key);
    }
    if (!changed.empty()) {
        float nearest = std::numeric_limits<float>::max();
        for (const world::ChunkKey& key : changed)
            nearest = std::min(nearest, chunk_distance2(eye, key));
        if (nearest < 4'096.0f) ++r.close_uploads;
        count_shadow_changes(r, changed, boxes_before);
    }
    stats.upload.meshes = step->uploaded;
    stats.upload.bytes = r.meshes.staged;
    stats.upload.queued = r.meshes.queue.size();
    stats.upload.resident = r.meshes.chunks.size();
    for (const auto& [key, chunk] : r.meshes.chunks)
        if (chunk.buffer) stats.upload.chunk_bytes += chunk.buffer->size;
    if (update.horizon) {
        auto swapped = swap_horizon_mesh(r, ctx, slot, *update.horizon);
        update.horizon.reset();
        if (!swapped) return rendu::fail(swapped.error());
    }
    if (r.horizon_buffer) stats.upload.horizon_bytes = r.horizon_buffer->size;
    if (auto far = swap_far_buffers(r.far_swap, ctx, cmd, slot.release_list, eye.x, eye.y, eye.z); !far)
        return far;
    // Shown tiles changing under the far shadow map redraw it.
    const uint64_t casters = far_casters_near(r.far_swap, eye.x, eye.z, 1.5f * far_shadow_extent);
    if (casters != r.far_casters) {
        r.far_casters = casters;
        ++r.far_uploads;
    }
    // The shown tiles' lava glows in the far lights.
    r.far_light_clusters = far_light_clusters(r.far_swap);
    if (update.far_bake) {
        auto taken = take_far_bake(r.far_map, ctx, cmd, *update.far_bake, slot.release_list);
        update.far_bake.reset();
        if (!taken) return rendu::fail(taken.error());
    }
    bind_far_map(r.far_map, ctx, slot_index, slot.descriptor_set);
    for (PlanetImages* images : {&r.planet_images, &r.body_relief})
        if (auto p =
                upload_planet_textures(*images, ctx, cmd, slot_index, slot.descriptor_set, slot.release_list);
            !p)
            return rendu::fail(p.error());
    if (auto t =
            upload_legion_tiles(r.legion_tiles, ctx, cmd, slot_index, slot.descriptor_set, slot.release_list);
        !t)
        return rendu::fail(t.error());
    write_timestamp(r, cmd, slot_index, 1);
    return {};
}

rendu::Result<void> write_pose_buffer(Renderer& r, const rendu::Contexte& ctx, uint32_t slot_index,
                                      std::span<const ActorPose> records) {
    FrameResources& slot = r.frames[slot_index];
    const uint64_t need = uint64_t(records.size()) * sizeof(ActorPose);
    if (need > slot.pose_bytes) {
        const uint64_t size = std::bit_ceil(need);
        auto grown = rendu::create_buffer(
            ctx, size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kHostVisible);
        if (!grown) return rendu::fail(grown.error());
        slot.release_list.push_back(slot.poses);
        slot.poses = *grown;
        slot.pose_bytes = size;
        const VkDescriptorBufferInfo info{slot.poses.buffer, 0, size};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = slot.descriptor_set;
        w.dstBinding = streamed_poses_binding;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        w.pBufferInfo = &info;
        vkUpdateDescriptorSets(ctx.device, 1, &w, 0, nullptr);
    }
    if (records.empty()) return {};
    return rendu::write_buffer_bytes(slot.poses, ctx,
                                     {reinterpret_cast<const uint8_t*>(records.data()), size_t(need)});
}

rendu::Result<void> record_frame(Renderer& r, const rendu::Contexte& ctx, uint32_t slot_index,
                                 VkCommandBuffer cmd, VkImage target, VkImageView target_view,
                                 const FrameData& data, RenderStats& stats) {
    FrameResources& slot = r.frames[slot_index];
    // Shader data blocks.
    if (r.light_field.current && slot.sky_generation != r.light_field.generation) {
        if (auto w = rendu::write_buffer_bytes(slot.sky_cells, ctx, r.light_field.current->bytes); !w)
            return rendu::fail(w.error());
        slot.sky_generation = r.light_field.generation;
    }
    // The sky-effects block, written into a slot when it changed since the slot last took it.
    if (slot.sky_effects_generation != r.sky_effects_generation) {
        const auto bytes = weather_block_bytes(r.sky_effects);
        if (auto w = rendu::write_buffer_bytes(
                slot.weather, ctx, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
            !w)
            return rendu::fail(w.error());
        slot.sky_effects_generation = r.sky_effects_generation;
    }
    {
        // The far map's placement is the renderer's own: the image it took in last.
        const auto far = far_map_uniforms(r.far_map, r.view.view_distance);
        data.block->far_map = {far[0], far[1], far[2], far[3]};
        data.block->far_height = {far[4], far[5], far[6], far[7]};
        // The near chunks draw the ground over the disc of resident chunks around the focus.
        const glm::vec4 foot = data.block->footprint[0];
        const glm::vec4 focus = foot.w > 0.5f ? foot : data.block->eye_time;
        const auto& chunks = r.meshes.chunks;
        r.near_cover = near_cover_radius(
            [&](int32_t cx, int32_t cz) {
                return chunks.contains(world::ChunkKey{cx, cz});
            },
            int32_t(std::floor(focus.x / 24.0f)), int32_t(std::floor(focus.z / 24.0f)), r.view.radius);
        data.block->far_map.y = near_cover_uniform(r.near_cover);
    }
    if (auto w = rendu::write_buffer_bytes(
            slot.frame_uniform, ctx, {reinterpret_cast<const uint8_t*>(data.block.get()), sizeof(Frame)});
        !w)
        return rendu::fail(w.error());

    const ModelInstances& models = data.models;
    if (auto w = write_pose_buffer(r, ctx, slot_index, models.list); !w) return rendu::fail(w.error());
    if (auto p = paint_drawn_figure_layers(r, ctx, models.list); !p) return rendu::fail(p.error());
    stats.actor_instances = models.c;
    stats.shadow_actor_instances = models.e - models.d;
    stats.visible_chunks = uint32_t(data.draws.visible.size());
    stats.culled_chunks = uint32_t(r.meshes.chunks.size() - data.draws.visible.size());
    stats.active_lanterns = data.active_lanterns;
    stats.far_lights = data.far_lights;
    stats.handheld_lantern = data.handheld_lantern != 0;
    stats.detailed_lanterns = data.detailed_lanterns;
    for (const uint16_t shape : data.fixture_shapes)
        if (shape < r.model_geometry.ranges.size())
            stats.fixture_triangles += r.model_geometry.ranges[shape].index_count / 3;

    PassFrame pf{r, slot, slot_index, cmd, data, stats};
    if (frame_counted(r, r.frames_begun)) pf.counts_pool = r.statistics_pool;
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, r.pipelines.layout, 0, 1,
                            &slot.descriptor_set, 0, nullptr);
    record_shadow_passes(pf);
    record_scene_pass(pf);
    record_exposure(pf, target);
    record_display_pass(pf, target_view);
    slot.recorded = true;
    slot.timestamps_recorded = frame_writes_timestamps(r);
    slot.statistics_recorded = pf.counts_pool != VK_NULL_HANDLE;
    return {};
}

namespace {

// Starts the pipelines' side of a frame in slot `slot_index`: the variants built since come in,
// and those left behind go once no running frame can hold them. A slot records again only once
// its last frame is done, so every frame before each slot's latest is; the slot's own latest
// counts as running too, since a picture taken between the window's frames (the world thumbnail)
// records into a slot without waiting for it.
void begin_pipeline_frame(Renderer& r, uint32_t slot_index) {
    uint64_t running = 0;
    for (const FrameResources& f : r.frames)
        if (f.variant_frame != 0 && (running == 0 || f.variant_frame < running)) running = f.variant_frame;
    const uint64_t frame = ++r.frames_begun;
    const uint64_t done = running == 0 ? frame - 1 : running - 1;
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (const size_t gone = begin_variant_frame(r.pipelines, frame, done, now, r.variant_retirement))
        base::log("[gpu] {} pipeline variants left behind destroyed", gone);
    r.frames[slot_index].variant_frame = frame;
}

}  // namespace

rendu::Result<RenderStats> render_frame(Renderer& r, const rendu::Contexte& ctx, uint32_t slot_index,
                                        VkCommandBuffer cmd, VkImage target, VkImageView target_view,
                                        const SceneInput& scene, StreamingUpdate& update) {
    if (slot_index >= kFrameSlots) mf::panic("frame slot index out of range");
    const auto start = std::chrono::steady_clock::now();
    begin_pipeline_frame(r, slot_index);
    frame_draw_counter().store(0);
    pipeline_bind_counter().store(0);
    FrameResources& slot = r.frames[slot_index];
    RenderStats stats;
    read_copied_gpu_timings(r, ctx, slot_index, stats);
    if (auto counts = read_copied_pass_statistics(r, ctx, slot_index))
        stats.pass_overdraw = camera_pass_overdraw(*counts, r.width, r.height);

    if (auto up = record_uploads(r, ctx, slot_index, cmd, scene.eye, update, stats); !up)
        return rendu::fail(up.error());
    const double prepared_ms = ms_since(start);

    FrameHistory history{r.camera_sample, r.footprints,  r.near_cache,     r.far_cache,
                         slot.near_live,  &r.land_cache, &r.terrain_ranges};
    const FrameSettings settings = frame_settings(r, slot_index, ctx.logiciel);
    // The size of a pixel in this view, for the detail levels of the trees staged next.
    world::set_tree_pixel_angle(pixel_angle(scene.fov_y, settings.height));
    FrameData data = build_frame(scene, settings, r.meshes.chunks, history);
    if (r.hide_turned_away)
        mark_turned_away(data.models, r.model_geometry, glm::vec3(data.block->eye_time), data.k,
                         data.block->footprint[0].w > 0.0f);
    stats.models_ms = float(data.models_ms);
    const double front_ms = ms_since(start) - prepared_ms;
    // The light field, refreshed for this frame's eye and sun; the shaders find its grid from the
    // origin and mix it in by the blend.
    update_light_field(r.light_field, r.meshes.chunks, scene.eye, r.close_uploads, data.sun, scene.now,
                       scene.extra_lights);
    if (r.light_field.current) {
        const glm::ivec3 origin = light_field_origin(r.light_field.current->base);
        data.block->sky_origin = glm::vec4(glm::vec3(origin), data.block->sky_origin.w);
    }
    data.block->globe.w = r.light_field.blend;
    r.camera_sample = data.history.camera_sample;
    r.footprints = data.history.footprints;
    r.near_cache = std::move(data.history.near_shadow);
    r.far_cache = data.history.far_shadow;
    slot.near_live = data.history.near_live;

    if (auto rec = record_frame(r, ctx, slot_index, cmd, target, target_view, data, stats); !rec)
        return rendu::fail(rec.error());
    stats.far_voxels = r.far_swap.stats;
    stats.far_map = far_map_stats(r.far_map, r.horizon_cards, r.horizon_vertices);
    stats.draw_calls = frame_draw_counter().load();
    stats.pipeline_binds = pipeline_bind_counter().load();
    const double total = ms_since(start);
    stats.cpu_ms = {float(prepared_ms), float(front_ms), float(total - prepared_ms - front_ms), float(total)};
    return stats;
}

rendu::Result<void> record_stream_uploads(Renderer& r, const rendu::Contexte& ctx, uint32_t slot_index,
                                          VkCommandBuffer cmd, const SceneInput& scene,
                                          StreamingUpdate& update) {
    if (slot_index >= kFrameSlots) mf::panic("frame slot index out of range");
    begin_pipeline_frame(r, slot_index);
    RenderStats stats;
    return record_uploads(r, ctx, slot_index, cmd, scene.eye, update, stats);
}

}  // namespace mf::gpu
