#include "gpu/frame/passes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "gpu/frame/surface_codes.h"
#include "gpu/terrain/far_cull.h"
#include "rendu/contexte.h"
#include "world/mesh/fixture_instances.h"
#include "world/trees/tree_lod.h"

namespace mf::gpu {

namespace {

constexpr VkClearColorValue kClearSky{{0.2f, 0.34f, 0.47f, 1.0f}};

// One attachment of a dynamic rendering pass.
VkRenderingAttachmentInfo attachment(VkImageView view, VkImageLayout layout, VkAttachmentLoadOp load,
                                     VkAttachmentStoreOp store, VkClearValue clear = {}) {
    VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    a.imageView = view;
    a.imageLayout = layout;
    a.loadOp = load;
    a.storeOp = store;
    a.clearValue = clear;
    return a;
}

VkClearValue clear_color(const VkClearColorValue& color) {
    VkClearValue v{};
    v.color = color;
    return v;
}

VkClearValue clear_depth(float depth) {
    VkClearValue v{};
    v.depthStencil = {depth, 0};
    return v;
}

void bind(PassFrame& f, VkPipeline pipeline) {
    vkCmdBindPipeline(f.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    // A variant built on demand stays while this frame may run.
    note_pipeline_drawn(f.renderer.pipelines, pipeline);
    pipeline_bind_counter().fetch_add(1, std::memory_order_relaxed);
}

void push_draw(PassFrame& f, uint32_t shadow) {
    const Draw d{shadow};
    vkCmdPushConstants(f.cmd, f.renderer.pipelines.layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(d), &d);
}

void count_draw() {
    frame_draw_counter().fetch_add(1, std::memory_order_relaxed);
}

void set_viewport(VkCommandBuffer cmd, const VkViewport& vp, uint32_t w, uint32_t h) {
    const VkRect2D sc{{0, 0}, {w, h}};
    vkCmdSetViewport(cmd, 0, 1, &vp);
    vkCmdSetScissor(cmd, 0, 1, &sc);
}

// The target's own viewport.
void set_viewport(VkCommandBuffer cmd, uint32_t w, uint32_t h) {
    set_viewport(cmd, camera_viewport(draw_view_camera, w, h), w, h);
}

// The viewport the frame's camera view draws through.
void set_camera_viewport(PassFrame& f) {
    const Renderer& r = f.renderer;
    set_viewport(f.cmd, camera_viewport(r.camera_view, r.width, r.height), r.width, r.height);
}

// One indexed draw of a span of a split range: both binds are recorded again for every mesh.
uint64_t draw_split_span(const DrawRange& mesh, VkCommandBuffer cmd, VkBuffer buffer,
                         const std::optional<IndexSpan>& span) {
    if (!span) return 0;
    const VkDeviceSize vo = mesh.vertex_offset;
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer, &vo);
    vkCmdBindIndexBuffer(cmd, buffer, mesh.index_offset, static_cast<VkIndexType>(mesh.index_type));
    vkCmdDrawIndexed(cmd, span->count, 1, span->first, 0, 0);
    frame_draw_counter().fetch_add(1, std::memory_order_seq_cst);
    return span->count / 3;
}

// The head of a split range (all of it before the tail) and its tail, drawn at different moments
// with different pipelines bound; each answers the triangles it drew.
uint64_t draw_split_mesh_head(const DrawRange& mesh, VkCommandBuffer cmd, VkBuffer buffer) {
    return draw_split_span(mesh, cmd, buffer, split_mesh_head(mesh));
}
uint64_t draw_split_mesh_tail(const DrawRange& mesh, VkCommandBuffer cmd, VkBuffer buffer) {
    return draw_split_span(mesh, cmd, buffer, split_mesh_tail(mesh));
}

// Hands the work recorded so far to the rasterisers in the middle of a pass, with a timestamp in
// the slot's next hand-over query (none left: nothing). The pass timings never read it.
void hand_over(PassFrame& f) {
    f.since_hand_over = 0;
    const VkQueryPool pool = f.renderer.query_pool;
    if (pool == VK_NULL_HANDLE || f.hand_overs >= kHandOversPerSlot) return;
    vkCmdWriteTimestamp2(f.cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, pool,
                         slot_first_query(f.slot_index) + kTimestampsPerSlot + f.hand_overs);
    ++f.hand_overs;
}

// Notes `triangles` just recorded; once Renderer::hand_over_triangles of them have gathered since
// the work was last handed over, hands it over, so that the rasterisers shade them while the
// queue thread sets up the next ones.
void note_recorded(PassFrame& f, uint64_t triangles) {
    f.since_hand_over += triangles;
    const uint64_t every = f.renderer.hand_over_triangles;
    if (every > 0 && f.since_hand_over >= every) hand_over(f);
}

// Runs of indices of one range of a chunk's buffer, as one draw where the device takes a list;
// answers the triangles drawn.
uint64_t draw_index_runs(PassFrame& f, const ChunkGpu& chunk, const DrawRange& mesh,
                         std::span<const std::pair<uint32_t, uint32_t>> runs) {
    if (runs.empty()) return 0;
    const VkBuffer buffer = chunk.buffer->buffer;
    const VkDeviceSize vo = mesh.vertex_offset;
    vkCmdBindVertexBuffers(f.cmd, 0, 1, &buffer, &vo);
    vkCmdBindIndexBuffer(f.cmd, buffer, mesh.index_offset, static_cast<VkIndexType>(mesh.index_type));
    record_far_runs(f.cmd, runs, f.renderer.draw_multi_indexed);
    uint64_t drawn = 0;
    for (const auto& run : runs)
        drawn += run.second / 3;
    for (size_t i = 0; i < (f.renderer.draw_multi_indexed ? 1 : runs.size()); ++i)
        count_draw();
    return drawn;
}

// Spans of a chunk's water head (water_head_spans), as one draw where the device takes a list.
uint64_t draw_water_head(PassFrame& f, const ChunkGpu& chunk, const DrawRange& mesh,
                         std::span<const IndexSpan> spans) {
    if (!chunk.buffer || spans.empty()) return 0;
    const VkBuffer buffer = chunk.buffer->buffer;
    const VkDeviceSize vo = mesh.vertex_offset;
    vkCmdBindVertexBuffers(f.cmd, 0, 1, &buffer, &vo);
    vkCmdBindIndexBuffer(f.cmd, buffer, mesh.index_offset, static_cast<VkIndexType>(mesh.index_type));
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    uint64_t drawn = 0;
    for (const IndexSpan& s : spans) {
        runs.emplace_back(s.first, s.count);
        drawn += s.count / 3;
    }
    record_far_runs(f.cmd, runs, f.renderer.draw_multi_indexed);
    for (size_t i = 0; i < (f.renderer.draw_multi_indexed ? 1 : runs.size()); ++i)
        count_draw();
    return drawn;
}

// The body of a chunk's sub-mesh without its split-off tail.
uint64_t draw_body(PassFrame& f, const ChunkGpu& chunk, size_t sub) {
    if (!chunk.buffer) return 0;
    return draw_split_mesh_head(chunk.packed.ranges[sub], f.cmd, chunk.buffer->buffer);
}

// Chunk glass back to front, through the pipeline in `slot` (built when first wanted).
void draw_glass(PassFrame& f, const VkPipeline& slot) {
    const std::vector<VisibleChunk>& visible = f.data.draws.visible;
    const bool any = std::any_of(visible.begin(), visible.end(), [](const VisibleChunk& v) {
        return v.chunk->packed.ranges[2].index_count > 0;
    });
    if (!any) return;
    const VkPipeline chunks = variant_or(f.renderer.pipelines, slot, VK_NULL_HANDLE);
    if (chunks == VK_NULL_HANDLE) return;
    bind(f, chunks);
    for (auto it = visible.rbegin(); it != visible.rend(); ++it)
        f.stats.triangles += draw_body(f, *it->chunk, 2);
}

// The model pipelines that runs of quiet parts draw through: one per page path, and the open
// pipeline of the tree-page path (the quiet, dry ones or the quiet, wet ones).
struct CalmModelPipelines {
    const std::array<VkPipeline, kModelPageKinds>* pages = nullptr;
    const VkPipeline* tree_open = nullptr;
};

// Instances [i, j) of the frame's list, one instanced draw per run of equal shape, seen from
// `view` (a draw_view_* value). With `by_pages` each run also keeps to one page path of the model
// surface and draws through that path's own pipeline, taken from `still` (quiet pipelines) when
// given for the instances whose `quiet` entry is set (every one when `quiet` is empty). Each
// run's vertices take only the optional steps some instance of the run needs; the view's word is
// pushed again at the end. With `open` too, runs that can never be cut go through their path's
// open pipeline, which tests depth before shading.
void draw_model_range(PassFrame& f, VkPipeline pipeline, uint32_t view, uint32_t i, uint32_t j,
                      bool by_pages = false, const CalmModelPipelines* still = nullptr,
                      std::span<const uint8_t> quiet = {}, bool open = false) {
    if (i >= j) return;
    const ModelGeometry& g = f.renderer.model_geometry;
    const std::vector<ActorPose>& list = f.data.models.list;
    const auto& variants = f.renderer.pipelines.model_pages;
    auto pages_of = [&](const ActorPose& p) {
        const uint32_t shape = p.tags.y;
        const ShapeMarks marks = shape < g.marks.size() ? g.marks[shape] : ShapeMarks::Mixed;
        return part_pages_of(p.tags.x, marks, world::kFlameSurface);
    };
    VkPipeline bound = VK_NULL_HANDLE;
    auto bind_once = [&](VkPipeline p) {
        if (p != bound) bind(f, p);
        bound = p;
    };
    if (!by_pages) bind_once(pipeline);
    const bool foot_down = f.data.block->footprint[0].w > 0.0f;
    uint32_t pushed = view;
    const std::array<VkBuffer, 2> buffers{g.buffer.buffer, f.slot.poses.buffer};
    const std::array<VkDeviceSize, 2> offsets{0, 0};
    vkCmdBindVertexBuffers(f.cmd, 0, 2, buffers.data(), offsets.data());
    vkCmdBindIndexBuffer(f.cmd, g.buffer.buffer, g.index_offset,
                         g.index_bytes == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    auto is_still = [&](uint32_t k) {
        return still && (quiet.empty() || (k < quiet.size() && quiet[k] != 0));
    };
    // A part keeps every fragment on an uncut shape of the tree-page path while its tint alpha (the
    // cut's other factor) is at least 1.
    auto is_uncut = [&](uint32_t k, ModelPages pages) {
        const uint32_t shape = list[k].tags.y;
        return open && pages == ModelPages::TreePage && shape < g.uncut.size() && g.uncut[shape] != 0 &&
               list[k].tint.w >= 1.0f;
    };
    // A part of a closed shape on the tree-page or animated-page path (a tree level: the upper tree
    // and its root blocks), or of a shape that closes on the figure path, hides its back faces
    // behind its front ones, unless its matrix mirrors it (turning its front faces away) or its
    // tint alpha below 1 cuts it away a share of pixels at a time. A figure part is drawn so while
    // the renderer leaves out hidden work, and only where the near plane cuts no opening into it:
    // seen from inside, its back faces would show. The box of its shape under its matrix tells
    // where its vertices can go (its reach box, looser, where the geometry keeps no boxes).
    const std::vector<Box3>& reach = f.data.models.reach;
    auto beyond_near_plane = [&](uint32_t k) {
        const glm::mat4& view_projection = f.data.block->view_projection;
        const uint32_t shape = list[k].tags.y;
        if (shape >= g.bounds.size())
            return k < reach.size() && outside_near_plane(view_projection, reach[k]);
        const uint8_t weights = shape < g.weights.size() ? g.weights[shape] : 0xFF;
        return part_outside_near_plane(view_projection, list[k], packed_place_box(g.bounds[shape]), weights,
                                       glm::vec3(f.data.block->eye_time), f.data.k);
    };
    auto is_closed = [&](uint32_t k, ModelPages pages) {
        if (pages == ModelPages::Figure && !(f.renderer.hide_turned_away && beyond_near_plane(k)))
            return false;
        return culls_back_faces(list[k], pages, g);
    };
    // A figure part drawn whole, into which the near plane cuts no opening (by the box its vertices
    // can reach, or its reach box), shows nothing of the triangles buried inside its closed pieces:
    // its shape's range leaves them out.
    auto buries = [&](uint32_t k, ModelPages pages) {
        const uint32_t shape = list[k].tags.y;
        if (!(pages == ModelPages::Figure && shape < g.ranges.size() && g.ranges[shape].buried_count > 0 &&
              list[k].tint.w >= 1.0f && f.renderer.hide_turned_away))
            return false;
        return (k < reach.size() && outside_near_plane(f.data.block->view_projection, reach[k])) ||
               beyond_near_plane(k);
    };
    // Beside the list when the face directions turned away from the eye were worked out.
    const std::vector<uint64_t>& turned = f.data.models.turned;
    for (uint32_t start = i; start < j;) {
        const uint32_t shape = list[start].tags.y;
        const ModelPages pages = by_pages ? pages_of(list[start]) : ModelPages::Any;
        const bool calm = by_pages && is_still(start);
        const bool uncut = by_pages && is_uncut(start, pages);
        const bool closed = by_pages && is_closed(start, pages);
        const bool bury = by_pages && buries(start, pages);
        uint32_t end = start + 1;
        while (end < j && list[end].tags.y == shape &&
               (!by_pages || (pages_of(list[end]) == pages && is_still(end) == calm &&
                              is_uncut(end, pages) == uncut && is_closed(end, pages) == closed &&
                              buries(end, pages) == bury)))
            ++end;
        if (shape >= g.ranges.size())
            mf::panic("shape " + std::to_string(shape) + " is not in the model geometry");
        uint32_t steps = 0;
        bool culling = false;  // drawn through a pipeline that culls back faces
        // The run's pipeline before its culling twin, and the one it draws through.
        VkPipeline two_sided = VK_NULL_HANDLE, drawn = VK_NULL_HANDLE;
        if (f.renderer.model_steps) {
            steps = *f.renderer.model_steps & draw_model_steps;
        } else {
            const uint8_t weights = shape < g.weights.size() ? g.weights[shape] : 0xFF;
            for (uint32_t k = start; k < end; ++k)
                steps |= model_vertex_steps(list[k], weights, foot_down);
        }
        if (by_pages) {
            // The quiet path when the run may take it and it is built (asking for it when not),
            // else the page path's own pipeline, else the whole one; the whole one too when the
            // run needs a vertex step the path's pipelines leave out.
            PipelineSet& set = f.renderer.pipelines;
            const size_t page = size_t(pages);
            const bool kept = (steps & ~model_page_steps(pages)) == 0;
            // The slot the chosen pipeline came from, when it was built.
            const VkPipeline* from = nullptr;
            auto take = [&](const VkPipeline& slot, VkPipeline whole) {
                const VkPipeline p = variant_or(set, slot, whole);
                if (p != VK_NULL_HANDLE && p == slot) from = &slot;
                return p;
            };
            VkPipeline chosen = VK_NULL_HANDLE;
            if (uncut && kept) chosen = take(calm ? *still->tree_open : set.model_tree_open, VK_NULL_HANDLE);
            // While the quiet path is built the whole pipeline draws the run: asking for the page
            // path too would build a pipeline that such runs no longer take once the quiet one is in.
            if (chosen == VK_NULL_HANDLE && calm && kept) chosen = take((*still->pages)[page], pipeline);
            if (chosen == VK_NULL_HANDLE) chosen = kept ? take(variants[page], pipeline) : pipeline;
            two_sided = chosen;
            // A closed run draws through the chosen pipeline's culling twin once that is built.
            if (closed && from)
                if (const VkPipeline* twin = culled_tree_twin(set, *from)) {
                    chosen = variant_or(set, *twin, chosen);
                    culling = chosen != VK_NULL_HANDLE && chosen == *twin;
                }
            bind_once(chosen);
            drawn = chosen;
        }
        if ((view | steps) != pushed) {
            pushed = view | steps;
            push_draw(f, pushed);
        }
        const ShapeRange& range = g.ranges[shape];
        const uint32_t drawn_count = bury ? range.culled_count() : range.index_count;
        // A shape only some of whose pieces close draws those culling their back faces and the
        // rest two-sided, in the shape's own order: where faces meet at one depth, the first
        // drawn shows.
        if (const std::vector<ClosedRun>* pieces = culling ? closed_runs_of(g, shape) : nullptr) {
            auto draw = [&](uint32_t first, uint32_t count, VkPipeline p) {
                if (count == 0) return;
                bind_once(p);
                vkCmdDrawIndexed(f.cmd, count, end - start, range.first_index + first, range.vertex_offset,
                                 start);
                count_draw();
            };
            uint32_t at = 0;
            for (const ClosedRun& r : *pieces) {
                draw(at, r.first - at, two_sided);
                draw(r.first, r.count, drawn);
                at = r.first + r.count;
            }
            draw(at, drawn_count - at, two_sided);
            ++f.stats.actor_batches;
            const uint64_t triangles = uint64_t(drawn_count / 3) * (end - start);
            f.stats.actor_triangles += triangles;
            f.stats.triangles += triangles;
            if (view == draw_view_camera || view == draw_view_guarded) note_recorded(f, triangles);
            start = end;
            continue;
        }
        const ShapeFaces* faces = culling && end <= turned.size() ? faces_of(g, shape) : nullptr;
        const bool sorted = faces != nullptr;
        // A run of a sorted shape drawn culling back faces leaves out the face directions turned
        // away from the eye, one draw for each group of equal directions (the list keeps such
        // groups together).
        for (uint32_t from = start; from < end;) {
            uint32_t to = sorted ? from + 1 : end;
            while (to < end && turned[to] == turned[from])
                ++to;
            std::array<IndexRun, kMostIndexRuns> runs{};
            size_t n = 1;
            if (sorted)
                n = kept_index_runs(*faces, turned[from], runs);
            else
                runs[0] = {0, drawn_count};
            std::array<VkMultiDrawIndexedInfoEXT, kMostIndexRuns> info{};
            uint64_t indices = 0;
            for (size_t r = 0; r < n; ++r) {
                info[r] = {range.first_index + runs[r].first, runs[r].count, range.vertex_offset};
                indices += runs[r].count;
            }
            if (n > 1 && f.renderer.draw_multi_indexed) {
                f.renderer.draw_multi_indexed(f.cmd, uint32_t(n), info.data(), to - from, from,
                                              sizeof(VkMultiDrawIndexedInfoEXT), nullptr);
                count_draw();
            } else {
                for (size_t r = 0; r < n; ++r) {
                    vkCmdDrawIndexed(f.cmd, info[r].indexCount, to - from, info[r].firstIndex,
                                     info[r].vertexOffset, from);
                    count_draw();
                }
            }
            if (n > 0) ++f.stats.actor_batches;
            const uint64_t triangles = indices / 3 * (to - from);
            f.stats.actor_triangles += triangles;
            f.stats.triangles += triangles;
            // The shadow maps hand theirs over at their stamps.
            if (view == draw_view_camera || view == draw_view_guarded) note_recorded(f, triangles);
            from = to;
        }
        start = end;
    }
    if (pushed != view) push_draw(f, view);
}

// The farthest horizontal distance from the eye of any terrain or plant geometry drawn this frame,
// from the drawn chunks' boxes.
float farthest_near_geometry(const PassFrame& f) {
    const glm::vec4 e = f.data.block->eye_time;
    float farthest = 0.0f;
    auto widen = [&](const ChunkGpu& chunk) {
        const Box3& b = chunk.packed.box;
        if (!(b.min[0] <= b.max[0])) return;  // no vertex
        const float dx = std::max(std::fabs(b.min[0] - e.x), std::fabs(b.max[0] - e.x));
        const float dz = std::max(std::fabs(b.min[2] - e.z), std::fabs(b.max[2] - e.z));
        farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
    };
    for (const FaceDraw& d : f.data.draws.terrain)
        widen(*d.chunk);
    for (uint32_t i = 0; i < f.data.draws.plant_chunks; ++i)
        widen(*f.data.draws.visible[i].chunk);
    return farthest;
}

// The far-voxel block test of a pass through `view_projection`: its frustum, the curvature and
// the near chunks' cover around the focus (the player's footprint, else the eye).
FarBlockView far_block_view(const PassFrame& f, const glm::mat4& view_projection) {
    const glm::vec4 e = f.data.block->eye_time;
    const glm::vec4 foot = f.data.block->footprint[0];
    const glm::vec4 focus = foot.w > 0.5f ? foot : e;
    return {frustum_planes(view_projection), f.data.k, int32_t(std::floor(focus.x / 24.0f)),
            int32_t(std::floor(focus.z / 24.0f)), f.renderer.near_cover};
}

// One pass into a shadow map: cleared and drawn with the chunks' `casters` (the far map also
// with the shown far-voxel tiles) and the model casters [first, last); with `keep`, the model
// casters alone drawn over what the map holds. `count` is the pass's statistics query (0: none).
void record_shadow_map(PassFrame& f, const rendu::CibleRendu& map, uint32_t view,
                       std::span<const FaceDraw> casters, uint32_t first, uint32_t last, bool keep,
                       uint32_t count) {
    const VkCommandBuffer cmd = f.cmd;
    const VkRenderingAttachmentInfo depth =
        attachment(map.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                   keep ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR,
                   VK_ATTACHMENT_STORE_OP_STORE, clear_depth(1.0f));
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {map.width, map.height}};
    info.layerCount = 1;
    info.pDepthAttachment = &depth;
    vkCmdBeginRendering(cmd, &info);
    set_viewport(cmd, map.width, map.height);
    push_draw(f, view);
    bind(f, f.renderer.pipelines.shadow_terrain);
    if (count > 0) count_first_pass(f, count);
    for (const FaceDraw& d : casters)
        record_face_ranges(cmd, d.chunk->buffer->buffer, d.chunk->packed.caster, d.ranges);
    // The shown far-voxel tiles cast into the far map beyond the near chunks.
    if (view == draw_view_far_shadow && f.far_plan) {
        bind(f, f.renderer.pipelines.shadow_far_voxels);
        push_draw(f, view | draw_far_voxels);
        const glm::vec4 e = f.data.block->eye_time;
        // Tested against the map's own box: tiles wholly outside it would only be clipped away.
        const auto [triangles, draws] = draw_far_voxel_shadows(
            cmd, f.renderer.far_swap, {e.x, e.y, e.z}, {f.data.light.x, f.data.light.y, f.data.light.z},
            far_block_view(f, f.data.history.far_shadow.matrix), f.renderer.draw_multi_indexed);
        for (uint64_t i = 0; i < draws; ++i)
            count_draw();
        f.stats.triangles += triangles;
        push_draw(f, view);
    }
    draw_model_range(f, f.renderer.pipelines.shadow_models, view, first, last);
    if (count > 0) count_pass(f, 0);
    vkCmdEndRendering(cmd);
}

constexpr VkPipelineStageFlags2 kDepthTests =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
// Where earlier frames read a sampled shadow map.
constexpr VkPipelineStageFlags2 kShadowReaders =
    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | kDepthTests | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;

VkImageMemoryBarrier2 depth_transition(const rendu::CibleRendu& map, VkImageLayout from, VkImageLayout to,
                                       VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                                       VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    return image_transition(map.image, VK_IMAGE_ASPECT_DEPTH_BIT, from, to, src_stage, src_access, dst_stage,
                            dst_access);
}

// A map drawn this frame: its old contents dropped once earlier frames are done with them (they
// sampled it, or copied it, after the `readers`).
VkImageMemoryBarrier2 to_drawing(const rendu::CibleRendu& map, VkPipelineStageFlags2 readers) {
    return depth_transition(map, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, readers,
                            VK_ACCESS_2_NONE, kDepthTests, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
}

VkImageMemoryBarrier2 to_sampling(const rendu::CibleRendu& map) {
    return depth_transition(
        map, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL, kDepthTests,
        VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, kShadowReaders,
        VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
}

// The slot's live near map made again: the still map copied into it, the moving casters drawn
// over. The still map stays in the copy's source layout between its redraws.
void record_live_near_shadow(PassFrame& f, uint32_t count) {
    const rendu::CibleRendu& still = f.renderer.near_still_shadow;
    const rendu::CibleRendu& live = f.slot.near_shadow;
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
    region.dstSubresource = region.srcSubresource;
    region.extent = {std::min(still.width, live.width), std::min(still.height, live.height), 1};
    vkCmdCopyImage(f.cmd, still.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, live.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    const VkImageMemoryBarrier2 to_draw = depth_transition(
        live, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
        VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, kDepthTests,
        VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    barriers(f.cmd, {&to_draw, 1});
    record_shadow_map(f, live, draw_view_near_shadow, {}, f.data.near_movers_first, f.data.models.e, true,
                      count);
    const VkImageMemoryBarrier2 sampled = to_sampling(live);
    barriers(f.cmd, {&sampled, 1});
}

}  // namespace

std::atomic<uint64_t>& pipeline_bind_counter() {
    static std::atomic<uint64_t> counter{0};
    return counter;
}

bool frame_writes_timestamps(const Renderer& r) {
    return r.query_pool != VK_NULL_HANDLE && (r.pass_timings || r.stamps_hand_over);
}

void write_timestamp(const Renderer& r, VkCommandBuffer cmd, uint32_t slot, uint32_t k) {
    if (!frame_writes_timestamps(r)) return;
    vkCmdWriteTimestamp2(cmd,
                         k == 0 ? VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT : VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                         r.query_pool, slot_first_query(slot) + k);
}

void write_timestamp(PassFrame& f, uint32_t k) {
    write_timestamp(f.renderer, f.cmd, f.slot_index, k);
    // A stamp after the top of the pipe hands the work over too.
    if (frame_writes_timestamps(f.renderer)) f.since_hand_over = 0;
}

void write_timestamp_at_top(const PassFrame& f, uint32_t k) {
    if (!frame_writes_timestamps(f.renderer)) return;
    vkCmdWriteTimestamp2(f.cmd, VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT, f.renderer.query_pool,
                         slot_first_query(f.slot_index) + k);
}

VkViewport camera_viewport(uint32_t view, uint32_t width, uint32_t height) {
    const float w = float(width), h = float(height);
    if (view != draw_view_guarded) return {0.0f, 0.0f, w, h, 0.0f, 1.0f};
    const float g = float(guard_band_factor);
    return {-0.5f * (g - 1.0f) * w, -0.5f * (g - 1.0f) * h, g * w, g * h, 0.0f, 1.0f};
}

uint32_t camera_view_for(const VkPhysicalDeviceLimits& limits, uint32_t width, uint32_t height) {
    const VkViewport wide = camera_viewport(draw_view_guarded, width, height);
    const bool fits = wide.width <= float(limits.maxViewportDimensions[0]) &&
                      wide.height <= float(limits.maxViewportDimensions[1]) &&
                      wide.x >= limits.viewportBoundsRange[0] && wide.y >= limits.viewportBoundsRange[0] &&
                      wide.x + wide.width <= limits.viewportBoundsRange[1] &&
                      wide.y + wide.height <= limits.viewportBoundsRange[1];
    return fits ? draw_view_guarded : draw_view_camera;
}

void count_pass(PassFrame& f, uint32_t k) {
    const VkQueryPool pool = f.counts_pool;
    if (pool == VK_NULL_HANDLE) return;
    const uint32_t first = slot_first_count(f.slot_index);
    if (f.counted_pass > 0) vkCmdEndQuery(f.cmd, pool, first + f.counted_pass - 1);
    if (k > 0) vkCmdBeginQuery(f.cmd, pool, first + k - 1, 0);
    f.counted_pass = k;
}

void count_first_pass(PassFrame& f, uint32_t k) {
    const VkBuffer any = f.renderer.model_geometry.buffer.buffer;
    if (f.counts_pool == VK_NULL_HANDLE || any == VK_NULL_HANDLE) return;
    const VkDeviceSize offset = 0;
    vkCmdBindVertexBuffers(f.cmd, 0, 1, &any, &offset);
    vkCmdDraw(f.cmd, 0, 1, 0, 0);
    count_pass(f, k);
}

namespace {

VkImageMemoryBarrier2 transition_over(VkImage image, const VkImageSubresourceRange& range, VkImageLayout from,
                                      VkImageLayout to, VkPipelineStageFlags2 src_stage,
                                      VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stage,
                                      VkAccessFlags2 dst_access) {
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = src_stage;
    b.srcAccessMask = src_access;
    b.dstStageMask = dst_stage;
    b.dstAccessMask = dst_access;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = range;
    return b;
}

VkMemoryBarrier2 global_barrier(VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                                VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    VkMemoryBarrier2 b{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    b.srcStageMask = src_stage;
    b.srcAccessMask = src_access;
    b.dstStageMask = dst_stage;
    b.dstAccessMask = dst_access;
    return b;
}

}  // namespace

VkImageMemoryBarrier2 image_transition(VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                                       VkImageLayout to, VkPipelineStageFlags2 src_stage,
                                       VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stage,
                                       VkAccessFlags2 dst_access) {
    return transition_over(image, VkImageSubresourceRange{aspect, 0, 1, 0, 1}, from, to, src_stage,
                           src_access, dst_stage, dst_access);
}

void barriers(VkCommandBuffer cmd, std::span<const VkImageMemoryBarrier2> images,
              const VkMemoryBarrier2* memory) {
    VkDependencyInfo dep{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dep.memoryBarrierCount = memory ? 1 : 0;
    dep.pMemoryBarriers = memory;
    dep.imageMemoryBarrierCount = uint32_t(images.size());
    dep.pImageMemoryBarriers = images.data();
    vkCmdPipelineBarrier2(cmd, &dep);
}

void image_barrier(VkCommandBuffer cmd, VkImage image, const VkImageSubresourceRange& range,
                   VkImageLayout from, VkImageLayout to, VkPipelineStageFlags2 src_stage,
                   VkAccessFlags2 src_access, VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    const VkImageMemoryBarrier2 b =
        transition_over(image, range, from, to, src_stage, src_access, dst_stage, dst_access);
    barriers(cmd, {&b, 1});
}

void record_colour_copy(VkCommandBuffer cmd, VkImage image, uint32_t width, uint32_t height, VkBuffer buffer,
                        VkDeviceSize offset) {
    image_barrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_GRAPHICS_BIT,
                  VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                  VK_ACCESS_2_TRANSFER_READ_BIT);
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &copy);
}

void image_barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                   VkImageLayout to, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                   VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    image_barrier(cmd, image, VkImageSubresourceRange{aspect, 0, 1, 0, 1}, from, to, src_stage, src_access,
                  dst_stage, dst_access);
}

void memory_barrier(VkCommandBuffer cmd, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                    VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    const VkMemoryBarrier2 b = global_barrier(src_stage, src_access, dst_stage, dst_access);
    barriers(cmd, {}, &b);
}

namespace {

// The scene colour and depth, which the slots share, from whatever they held to attachments. The
// frames before on the queue, of either slot, may still be reading them (the exposure and display
// passes, a picture's read-back), so the transition waits for every command before it; what they
// held is cleared anyway.
std::array<VkImageMemoryBarrier2, 2> scene_targets_to_attachments(const Renderer& r) {
    return {
        image_transition(
            r.scene_depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE,
            VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT),
        image_transition(r.scene_color.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                         VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT)};
}

}  // namespace

void record_shadow_passes(PassFrame& f) {
    const FrameData& d = f.data;
    Renderer& r = f.renderer;
    if (!d.in_space && !r.far_swap.resident.empty()) {
        const glm::vec4 e = d.block->eye_time;
        const FarBlockView view = far_block_view(f, d.camera.view_projection);
        std::vector<FarGroundSquare> own;
        const std::vector<FarGroundSquare>& ground =
            near_ground_for(d.draws, r.meshes.chunks, view.focus_cx, view.focus_cz, r.near_cover, own);
        f.far_plan = plan_far_voxel_pass_cached(
            r.far_plan_cache, r.far_swap, {e.x, e.y, e.z}, d.k, near_cover_distance(r.near_cover),
            view.frustum, ground,
            r.hide_behind_land ? std::optional<FarCover>(FarCover{view.focus_cx, view.focus_cz, r.near_cover})
                               : std::nullopt);
        // What lies wholly behind the near ground is not drawn (its shadows are cast as before).
        hide_far_behind_land_cached(r.far_plan_cache.land_cuts, *f.far_plan, r.far_swap, {e.x, e.y, e.z},
                                    view, d.draws.land);
    }
    if (f.counts_pool)
        vkCmdResetQueryPool(f.cmd, f.counts_pool, slot_first_count(f.slot_index), kCountedPassesPerSlot);
    // The maps drawn this frame become attachments together, so the far map's tiles are
    // rasterised while the near map is binned. The far map was sampled by earlier frames, the
    // still near map copied by them.
    std::array<VkImageMemoryBarrier2, 3> maps{};
    uint32_t n = 0;
    if (d.far_shadow_rebuilt) maps[n++] = to_drawing(r.far_shadow, kShadowReaders);
    if (d.near_shadow_rebuilt) maps[n++] = to_drawing(r.near_still_shadow, VK_PIPELINE_STAGE_2_COPY_BIT);
    if (n > 0) barriers(f.cmd, {maps.data(), n});
    if (d.far_shadow_rebuilt) {
        record_shadow_map(f, r.far_shadow, draw_view_far_shadow, d.draws.far_shadow, 0, 0, false, 2);
        write_timestamp(f, 2);
    } else {
        write_timestamp_at_top(f, 2);
    }
    if (d.near_shadow_rebuilt)
        record_shadow_map(f, r.near_still_shadow, draw_view_near_shadow, d.draws.near_shadow, d.models.d,
                          d.near_movers_first, false, 3);
    // The barrier after the maps also readies the scene targets, so the frame's uploads and maps
    // are recorded before it waits for the frame before to be done with them.
    const auto scene_targets = scene_targets_to_attachments(r);
    std::array<VkImageMemoryBarrier2, 5> after{scene_targets[0], scene_targets[1]};
    n = 2;
    if (d.far_shadow_rebuilt) after[n++] = to_sampling(r.far_shadow);
    if (d.near_shadow_rebuilt)
        after[n++] = depth_transition(r.near_still_shadow, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kDepthTests,
                                      VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                                      VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
    // The slot's own live map was last sampled by the slot's frame before.
    if (d.near_shadow_live)
        after[n++] = depth_transition(f.slot.near_shadow, VK_IMAGE_LAYOUT_UNDEFINED,
                                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, kShadowReaders, VK_ACCESS_2_NONE,
                                      VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
    barriers(f.cmd, {after.data(), n});
    if (d.near_shadow_live) record_live_near_shadow(f, d.near_shadow_rebuilt ? 0 : 3);
    if (d.near_shadow_rebuilt || d.near_shadow_live)
        write_timestamp(f, 3);
    else
        write_timestamp_at_top(f, 3);
    f.stats.far_shadow_chunks = uint32_t(d.draws.far_shadow.size());
    f.stats.shadow_chunks = uint32_t(d.draws.near_shadow.size());
    f.stats.shadow_updated = d.far_shadow_rebuilt || d.near_shadow_rebuilt;
    ShadowRedraws& redraws = r.shadow_redraws;
    redraws.far = d.far_shadow_rebuilt;
    redraws.near = d.near_shadow_rebuilt;
    redraws.live = d.near_shadow_live;
    redraws.far_count += d.far_shadow_rebuilt ? 1 : 0;
    redraws.near_count += d.near_shadow_rebuilt ? 1 : 0;
    redraws.live_count += d.near_shadow_live ? 1 : 0;
}

void record_scene_pass(PassFrame& f) {
    const VkCommandBuffer cmd = f.cmd;
    Renderer& r = f.renderer;
    const uint32_t camera = r.camera_view;
    // The blocks the far land drawn whole covers, which the sky leaves out (sky_scissors).
    const FarSkyCover* far_cover = nullptr;
    if (f.far_plan && r.hide_behind_land) {
        const glm::vec4 e = f.data.block->eye_time;
        const FarBlockView view = far_block_view(f, f.data.camera.view_projection);
        far_cover =
            &far_sky_cover_cached(r.far_plan_cache, *f.far_plan, r.far_swap, {e.x, e.y, e.z}, f.data.k,
                                  {view.focus_cx, view.focus_cz, r.near_cover}, f.data.draws.land.drawing);
    }
    // Where the sky leaves blocks to the far land, a crack in the far surface shows the clear
    // colour: there the haze the far land fades into, about the sky's colour at the horizon.
    const glm::vec4 haze = f.data.block->sky_view[kSkyFillEntry];
    const VkClearColorValue clear_sky = far_cover && !far_cover->slopes.empty()
                                            ? VkClearColorValue{{haze.r, haze.g, haze.b, 1.0f}}
                                            : kClearSky;
    // The scene targets became attachments after the shadow maps (record_shadow_passes).
    const VkRenderingAttachmentInfo color =
        attachment(r.scene_color.view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ATTACHMENT_LOAD_OP_CLEAR,
                   VK_ATTACHMENT_STORE_OP_STORE, clear_color(clear_sky));
    const VkRenderingAttachmentInfo depth =
        attachment(r.scene_depth.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_ATTACHMENT_LOAD_OP_CLEAR,
                   VK_ATTACHMENT_STORE_OP_STORE, clear_depth(0.0f));
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {r.width, r.height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    info.pDepthAttachment = &depth;
    vkCmdBeginRendering(cmd, &info);
    const std::span<const std::byte> weather = weather_block_bytes(r.sky_effects);
    // The sky neither blends nor writes depth, and everything else before the glass is opaque, so
    // it shows the same pixels drawn first or after the grass. After the grass it skips the pixels
    // the scene covers; first, on a CPU device, its rasterisers shade it while the queue thread
    // records the nearest terrain, where they would otherwise wait, and the scene's last stretch
    // is shorter by it (timestamp_write_order_of).
    const bool sky_first = sky_goes_first(r);
    // The grass after the near terrain rather than after the far land: its rasterisers, the
    // busiest of the opaque passes but the models', then shade it while the queue thread records
    // the models, and the scene's last stretch (which the display waits for) is the far land's.
    const bool grass_early = r.grass_after_terrain;
    f.slot.order = {sky_first, grass_early};
    auto draw_sky = [&] {
        // The sky leaves out the steps that would add nothing to the view.
        const uint32_t sky =
            sky_variant(sky_view_is_plain(*f.data.block, weather), sky_view_is_fair(*f.data.block),
                        sky_view_is_grounded(*f.data.block));
        // The sky's one triangle covers the target through its own viewport, drawn only through
        // the scissors of the bands where the near ground leaves some pixel open: the sky shows in
        // no pixel the ground covers.
        set_viewport(cmd, r.width, r.height);
        bind(f, family_pipeline(r.pipelines, r.pipelines.sky, r.pipelines.sky_variants, sky, kSkyStandIn));
        if (sky_first) {
            push_draw(f, camera);
            count_first_pass(f, 9);
        }
        // Nor in the blocks the far land covers; a view that stays over the same land and far
        // land takes the scissors again.
        const LandDepth& land = f.data.draws.land;
        FarSkyScissors& kept = r.far_plan_cache.sky_scissors;
        const bool keep = far_cover && !far_cover->slopes.empty() && land.drawing != 0;
        if (!keep || kept.drawing != land.drawing || kept.serial != far_cover->serial ||
            kept.width != r.width || kept.height != r.height) {
            kept.scissors = sky_scissors(land, r.width, r.height, far_cover);
            kept.drawing = keep ? land.drawing : 0;
            kept.serial = keep ? far_cover->serial : 0;
            kept.width = r.width;
            kept.height = r.height;
        }
        for (const VkRect2D& open : kept.scissors) {
            vkCmdSetScissor(cmd, 0, 1, &open);
            vkCmdDraw(cmd, 3, 1, 0, 0);
            count_draw();
        }
        ++f.stats.fullscreen_passes;
        write_timestamp(f, 9);
    };
    if (sky_first) draw_sky();
    set_camera_viewport(f);

    // Terrain, front to back.
    push_draw(f, camera);
    const DrawLists& draws = f.data.draws;
    const bool quiet = near_surface_is_quiet(*f.data.block, farthest_near_geometry(f));
    // The dry variants also leave out the cloud decks that only a cover beyond fair opens.
    const bool fair = sky_view_is_fair(*f.data.block);
    const bool dry = fair && near_surface_is_dry(weather);
    auto surface_pipeline = [&](const VkPipeline& whole,
                                const std::array<VkPipeline, kSurfaceVariants>& variants, uint32_t v) {
        return family_pipeline(r.pipelines, whole, variants, v, kSurfaceStandIn);
    };
    // The field record_frame uploaded into the slot for this frame.
    const bool lampless =
        field_is_lampless(*f.data.block, r.light_field.current ? &*r.light_field.current : nullptr);
    // In a frame with lanterns (or a block being mined) the chunks they do not reach still draw as
    // quiet ground: the lantern, crack and far-map steps would add nothing to their fragments. So
    // after rain the chunks no puddle lies under draw as dry ground, and the chunks without lava as
    // glowless ground (plants hold no lava code).
    auto chunk_variant = [&](const ChunkGpu& chunk, bool plants) {
        const Box3& box = chunk.packed.box;
        return surface_variant(
            quiet || box_surface_is_quiet(*f.data.block, box),
            dry || (fair && box_surface_is_dry(weather, box)),
            plants ? lampless : chunk_surface_is_glowless(*f.data.block, chunk.light, lampless));
    };
    VkPipeline bound = VK_NULL_HANDLE;
    auto bind_surface = [&](VkPipeline pipeline) {
        if (pipeline != bound) bind(f, pipeline);
        bound = pipeline;
    };
    // Grass: each cell's patches as instances, nine indices into five corners (three triangles) a
    // blade near, three (one tapered triangle) beyond the nearest band.
    auto draw_grass = [&] {
        count_pass(f, 8);
        if (!draws.grass.empty()) {
            // The blades lie on the terrain's chunks: the terrain's quiet, dry rule holds for them, and
            // a chunk's blades none of whose columns holds a puddle are dry.
            auto grass_variant = [&](const ChunkGpu& chunk) {
                const Box3 reach = chunk_grass_reach(chunk.packed);
                return surface_variant(quiet, dry || (fair && box_surface_is_dry(weather, reach)), lampless);
            };
            bound = VK_NULL_HANDLE;
            vkCmdBindIndexBuffer(cmd, r.grass_indices.buffer, 0, VK_INDEX_TYPE_UINT16);
            const ChunkGpu* bound_chunk = nullptr;
            uint32_t pushed = camera;
            for (const GrassDraw& g : draws.grass) {
                if (!g.chunk->buffer) continue;
                const uint32_t word = camera | (g.feet << draw_grass_feet_shift);
                if (word != pushed) push_draw(f, word);
                pushed = word;
                if (g.blades > kGrassMostBlades)
                    mf::panic("a grass patch of " + std::to_string(g.blades) + " blades has no indices");
                if (g.chunk != bound_chunk) {
                    bind_surface(surface_pipeline(r.pipelines.grass, r.pipelines.grass_variants,
                                                  grass_variant(*g.chunk)));
                    const VkDeviceSize offset = g.chunk->packed.patch_offset;
                    vkCmdBindVertexBuffers(cmd, 0, 1, &g.chunk->buffer->buffer, &offset);
                    bound_chunk = g.chunk;
                }
                if (g.tapered)
                    vkCmdDrawIndexed(cmd, kGrassTaperedIndices * g.blades, g.count, kGrassTaperedFirst, 0,
                                     g.first);
                else
                    vkCmdDrawIndexed(cmd, kGrassBladeIndices * g.blades, g.count, 0, 0, g.first);
                count_draw();
                f.stats.meadow_patches += g.count;
                f.stats.meadow_blades += uint64_t{g.blades} * g.count;
                f.stats.meadow_triangles += uint64_t{g.blades} * g.count * (g.tapered ? 1 : 3);
            }
            if (pushed != camera) push_draw(f, camera);
        }
        write_timestamp(f, 8);
    };
    uint64_t terrain_drawn = 0;
    // The rasterisers start on nothing before it is handed to them: the nearest chunks, drawn
    // first, go to them once recorded rather than after the whole terrain.
    for (const FaceDraw& d : draws.terrain) {
        bind_surface(surface_pipeline(r.pipelines.terrain, r.pipelines.terrain_variants,
                                      chunk_variant(*d.chunk, false)));
        if (&d == &draws.terrain.front()) count_first_pass(f, 4);
        const uint64_t drawn = record_face_ranges(cmd, d.chunk->buffer->buffer, d.chunk->packed.ranges[0],
                                                  d.ranges, r.draw_multi_indexed);
        terrain_drawn += drawn;
        note_recorded(f, drawn);
    }
    f.stats.triangles += terrain_drawn;
    f.stats.chunk_triangles_skipped = draws.terrain_triangles - terrain_drawn;
    write_timestamp(f, 4);
    if (grass_early) draw_grass();
    count_pass(f, 6);
    // Models and plants before the far terrain (timestamp_write_order_of): the far-voxel pipelines
    // test depth before shading, so what the near trees and plants hide costs no shading.
    const ModelInstances& models = f.data.models;
    // The model parts take the quiet pipelines when the terrain's quiet rule holds for them too; in
    // a frame with lanterns or a block being mined, the parts none of them reaches do. They are
    // the quiet, dry ones in a dry frame and the quiet, wet ones (which keep the wetness) in rain
    // or among puddles.
    const bool models_quiet =
        near_surface_is_quiet(*f.data.block, std::max(farthest_near_geometry(f), models.farthest));
    std::vector<uint8_t> quiet_parts;
    if (!models_quiet) quiet_parts = quiet_model_parts(*f.data.block, models);
    const bool any_quiet =
        models_quiet || std::find(quiet_parts.begin(), quiet_parts.end(), 1) != quiet_parts.end();
    const CalmModelPipelines calm =
        dry ? CalmModelPipelines{&r.pipelines.model_pages_still, &r.pipelines.model_tree_open_still}
            : CalmModelPipelines{&r.pipelines.model_pages_quiet, &r.pipelines.model_tree_open_quiet};
    const CalmModelPipelines* still = any_quiet ? &calm : nullptr;
    draw_model_range(f, r.pipelines.models, camera, 0, models.a, true, still, quiet_parts, true);
    // Tree parts dissolving between two detail levels: their one pipeline shows each level on its
    // share of the pixels (they are few, and only for the fraction of a second a change takes).
    if (models.a < models.b)
        draw_model_range(f, variant_or(r.pipelines, r.pipelines.models_fading, r.pipelines.models), camera,
                         models.a, models.b);
    draw_model_range(f, r.pipelines.models, camera, models.c, models.d, true, still, quiet_parts, true);
    f.stats.visible_actor_instances = models.b + (models.d - models.c);
    write_timestamp(f, 6);
    count_pass(f, 7);

    // Plants, up to the plant distance, each cell at the level its distance allows.
    bound = VK_NULL_HANDLE;
    {
        const float scale = world::tree_pixel_angle();
        const glm::vec3 eye(f.data.block->eye_time);
        const std::vector<PlantLevelDraw> plants =
            plant_level_draws(draws.plants, eye, scale > 0.0f ? scale : world::kDefaultTreePixelAngle,
                              r.coarse_plants, r.plant_levels);
        // A chunk's whole blades in one draw and its coarser ones in another, where the device
        // takes a list.
        std::array<std::vector<std::pair<uint32_t, uint32_t>>, 2> runs;
        for (size_t i = 0; i < plants.size();) {
            const ChunkGpu& chunk = *plants[i].chunk;
            bind_surface(surface_pipeline(r.pipelines.plants, r.pipelines.plants_variants,
                                          chunk_variant(chunk, true)));
            runs[0].clear();
            runs[1].clear();
            for (; i < plants.size() && plants[i].chunk == &chunk; ++i)
                runs[plants[i].level == 0 ? 0 : 1].emplace_back(plants[i].span.first, plants[i].span.count);
            for (size_t k = 0; k < 2; ++k) {
                const uint64_t drawn = draw_index_runs(
                    f, chunk, k == 0 ? chunk.packed.ranges[3] : chunk.packed.plant_levels, runs[k]);
                f.stats.triangles += drawn;
                note_recorded(f, drawn);
            }
        }
    }
    write_timestamp(f, 7);
    count_pass(f, 5);
    // Far-voxel tiles beyond the loaded chunks: the shown set and the tiles fading in or out.
    if (f.far_plan) {
        // A dry frame leaves the wetness out of the far land too.
        const VkPipeline far_pipeline =
            dry ? variant_or(r.pipelines, r.pipelines.far_voxels_dry, r.pipelines.far_voxels)
                : whole_or(r.pipelines, r.pipelines.far_voxels, r.pipelines.far_voxels_dry);
        const glm::vec4 e = f.data.block->eye_time;
        const std::array<float, 3> eye{e.x, e.y, e.z};
        FarSwap& swap = r.far_swap;
        const FarPassPlan& plan = *f.far_plan;
        uint64_t main = 0;
        uint64_t skirts = 0;
        uint64_t water = 0;
        const FarBlockView blocks = far_block_view(f, f.data.camera.view_projection);
        const int32_t focus_cx = blocks.focus_cx, focus_cz = blocks.focus_cz;
        // Tiles wholly beyond the near chunks' cover cut no fragment: they go through the pipeline
        // that tests depth before shading, after the tiles nearer in.
        const VkPipeline open_pipeline = variant_or(
            r.pipelines, dry ? r.pipelines.far_voxels_open_dry : r.pipelines.far_voxels_open, VK_NULL_HANDLE);
        // A quiet tile draws through the quiet twin of its pipeline, and a tile wholly beyond the
        // near shadow map through the twin of that without the near lookup, each asked for only
        // once such a tile is drawn; until it is built, the pipeline it twins draws the same pixels.
        std::optional<VkPipeline> quiet_cut, quiet_open;
        std::array<std::optional<VkPipeline>,
                   std::tuple_size_v<decltype(PipelineSet::far_voxels_beyond_near)>>
            beyond_near;
        auto plain_pipeline_of = [&](bool open, bool quiet_tile) {
            const VkPipeline whole = open ? open_pipeline : far_pipeline;
            if (!quiet_tile) return whole;
            std::optional<VkPipeline>& quiet = open ? quiet_open : quiet_cut;
            if (!quiet) quiet = variant_or(r.pipelines, far_quiet_slot(r.pipelines, open, dry), whole);
            return *quiet;
        };
        auto pipeline_of = [&](const world::FarVoxelKey& key, bool open) {
            const FarTileGpu& tile = swap.resident.at(key);
            const bool quiet_tile = far_tile_is_quiet(*f.data.block, tile);
            if (!far_tile_is_beyond_near_shadow(*f.data.block, tile))
                return plain_pipeline_of(open, quiet_tile);
            const size_t index = far_beyond_near_index(open, dry, quiet_tile);
            std::optional<VkPipeline>& twin = beyond_near[index];
            if (!twin) {
                // The twin's fallback is asked for only while the twin is not built.
                const VkPipeline& slot = r.pipelines.far_voxels_beyond_near[index];
                const VkPipeline built = variant_or(r.pipelines, slot, VK_NULL_HANDLE);
                twin = built != VK_NULL_HANDLE ? built : plain_pipeline_of(open, quiet_tile);
            }
            return *twin;
        };
        VkPipeline far_bound = VK_NULL_HANDLE;
        auto draw_tile = [&](const world::FarVoxelKey& key, bool open) {
            const VkPipeline pipeline = pipeline_of(key, open);
            if (pipeline != far_bound) bind(f, far_bound = pipeline);
            FarBlockView tile_blocks = blocks;
            const auto hidden = plan.hidden_blocks.find(key);
            if (hidden != plan.hidden_blocks.end()) tile_blocks.hidden = &hidden->second;
            if (const auto skirts = plan.hidden_skirts.find(key); skirts != plan.hidden_skirts.end())
                tile_blocks.hidden_skirts = skirts->second;
            if (const auto parts = plan.hidden_parts.find(key); parts != plan.hidden_parts.end())
                tile_blocks.hidden_parts = &parts->second;
            const FarTileDrawn drawn =
                draw_far_voxel_tile(f.cmd, swap, key, eye, &tile_blocks, r.draw_multi_indexed);
            main += drawn.main + drawn.seams;
            skirts += drawn.skirts;
            water += drawn.water;
            count_draw();
            note_recorded(f, drawn.main + drawn.seams + drawn.skirts + drawn.water);
        };
        push_draw(f, camera | draw_far_voxels);
        std::vector<world::FarVoxelKey> open;
        for (const world::FarVoxelKey& key : plan.plain) {
            if (open_pipeline != VK_NULL_HANDLE &&
                far_tile_beyond_cover(swap.resident.at(key), key, focus_cx, focus_cz, r.near_cover))
                open.push_back(key);
            else
                draw_tile(key, false);
        }
        for (const world::FarVoxelKey& key : open)
            draw_tile(key, true);
        // Fading tiles dissolve: a tile fading in and the tiles it replaces keep complementary
        // shares of the pixels.
        for (const auto& [key, fade] : plan.fading) {
            push_draw(f, camera | draw_far_voxels | fade);
            draw_tile(key, false);
        }
        swap.stats.triangles = main + skirts;
        swap.stats.skirt_triangles = skirts;
        swap.stats.water_triangles = water;
        f.stats.triangles += main + skirts + water;
        push_draw(f, camera);
    }
    // Horizon: the far-terrain mesh.
    const VkPipeline horizon = !f.data.in_space && r.horizon_buffer && r.horizon_range.index_count > 0
                                   ? variant_or(r.pipelines, r.pipelines.horizon, VK_NULL_HANDLE)
                                   : VK_NULL_HANDLE;
    if (horizon != VK_NULL_HANDLE) {
        bind(f, horizon);
        push_draw(f, camera | draw_horizon);
        // Only the mesh's blocks the view can show; the ring blocks wholly beyond the near chunks
        // cut no fragment and go through the pipeline that tests depth before shading.
        const glm::vec4 e = f.data.block->eye_time;
        const VkPipeline open_pipeline = variant_or(r.pipelines, r.pipelines.horizon_open, VK_NULL_HANDLE);
        std::vector<std::pair<uint32_t, uint32_t>> open;
        const auto runs = horizon_block_runs(r.horizon_blocks, {e.x, e.y, e.z},
                                             far_block_view(f, f.data.camera.view_projection),
                                             open_pipeline != VK_NULL_HANDLE ? &open : nullptr);
        uint64_t drawn =
            draw_horizon_runs(cmd, r.horizon_buffer->buffer, r.horizon_range, runs, r.draw_multi_indexed);
        if (!runs.empty()) count_draw();
        if (!open.empty()) {
            bind(f, open_pipeline);
            drawn +=
                draw_horizon_runs(cmd, r.horizon_buffer->buffer, r.horizon_range, open, r.draw_multi_indexed);
            count_draw();
        }
        push_draw(f, camera);
        f.stats.horizon_triangles += drawn;
        f.stats.triangles += drawn;
    }
    write_timestamp(f, 5);
    if (!grass_early) draw_grass();
    if (!sky_first) {
        count_pass(f, 9);
        draw_sky();
    }
    count_pass(f, 10);

    set_camera_viewport(f);
    draw_glass(f, r.pipelines.glass);
    if (models.b < models.c)
        if (const VkPipeline glass = variant_or(r.pipelines, r.pipelines.glass_models, VK_NULL_HANDLE))
            draw_model_range(f, glass, camera, models.b, models.c);
    write_timestamp(f, 10);
    count_pass(f, 0);
    vkCmdEndRendering(cmd);
}

void record_exposure(PassFrame& f, VkImage target) {
    const VkCommandBuffer cmd = f.cmd;
    Renderer& r = f.renderer;
    constexpr auto tests =
        VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
    constexpr auto depth_rw =
        VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The scene targets to sampling and the display pass's depth to an attachment, whose earlier
    // contents the display's triangle overwrites with the scene's depth (a copy here would run on
    // a CPU device's queue thread while its rasterisers wait); with the exposure's first barrier
    // as one barrier command. The exposure's second barrier takes the target image's transition.
    const std::array<VkImageMemoryBarrier2, 3> to_sampling{
        image_transition(r.depth_copy.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, tests, depth_rw, tests, depth_rw),
        image_transition(
            r.scene_depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL, tests, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | tests | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT),
        image_transition(r.scene_color.image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                         VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                         VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_2_SHADER_SAMPLED_READ_BIT)};
    // The full-screen vertex stage reads the measurement too (the sky's and the display's); the
    // slot's timestamp and statistics copies, recorded at the top of the frame, are for the host
    // once it is done.
    const bool copied = f.slot.timings_copied || f.slot.statistics_copied;
    const VkMemoryBarrier2 before_exposure = global_barrier(
        VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT |
            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | (copied ? VK_PIPELINE_STAGE_2_COPY_BIT : 0),
        VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
            (copied ? VK_ACCESS_2_TRANSFER_WRITE_BIT : 0),
        VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | (copied ? VK_PIPELINE_STAGE_2_HOST_BIT : 0),
        VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
            (copied ? VK_ACCESS_2_HOST_READ_BIT : 0));
    barriers(cmd, to_sampling, &before_exposure);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, r.pipelines.layout, 0, 1,
                            &f.slot.descriptor_set, 0, nullptr);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, r.pipelines.exposure);
    pipeline_bind_counter().fetch_add(1, std::memory_order_relaxed);
    vkCmdDispatch(cmd, 1, 1, 1);
    count_draw();
    const VkMemoryBarrier2 after_exposure =
        global_barrier(VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                       VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                       VK_ACCESS_2_SHADER_STORAGE_READ_BIT);
    const VkImageMemoryBarrier2 to_target = image_transition(
        target, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
    barriers(cmd, {&to_target, 1}, &after_exposure);
    ++f.stats.fullscreen_passes;
    write_timestamp(f, 11);
}

bool water_waves_stand(const glm::vec4& waves, const glm::vec4& camera_light) {
    return waves.x > 0.0f && camera_light.y < 1.5f;
}

bool water_lies_flat(const glm::vec4& waves, const glm::vec4& camera_light, float k) {
    return !water_waves_stand(waves, camera_light) && !(k > 0.0f);
}

WaterHeadDraw water_head_spans(const PackedChunkMesh& packed, const std::array<glm::vec4, 6>& planes,
                               const glm::vec3& eye, float k, bool calm, const LandDepth* land,
                               const WaterPieces* pieces) {
    const std::optional<IndexSpan> head = split_mesh_head(packed.ranges[1]);
    if (!head || head->count == 0) return {&packed.ranges[1], {}};
    const bool cells = std::any_of(packed.water_cells.begin(), packed.water_cells.end(),
                                   [](const GrassCell& c) { return c.count > 0; });
    if (!cells) return {&packed.ranges[1], {*head}};
    const bool flat = calm && packed.calm_water.index_count > 0;
    WaterHeadDraw draw{flat ? &packed.calm_water : &packed.ranges[1], {}};
    const auto add = [](std::vector<IndexSpan>& out, IndexSpan span) {
        if (span.count == 0) return;
        if (!out.empty() && out.back().first + out.back().count == span.first)
            out.back().count += span.count;
        else
            out.push_back(span);
    };
    // The still surfaces ride the waves up to a block either way; a calm sea lies where it was
    // built.
    const float lift = calm ? 0.0f : 1.0f;
    const auto shown = [&](Box3 box) {
        box.min[1] -= lift;
        box.max[1] += lift;
        return frustum_has_box(planes, far_dropped_box(box, {eye.x, eye.y, eye.z}, k)) &&
               !(land && land_hides(*land, box));
    };
    // Of a span of a cell the view shows, the pieces it shows; the whole span where the list does
    // not cut it into pieces.
    const auto add_shown = [&](std::vector<IndexSpan>& out, const std::vector<WaterPiece>* list,
                               IndexSpan span) {
        if (span.count == 0) return;
        auto piece =
            list ? std::lower_bound(list->begin(), list->end(), span.first,
                                    [](const WaterPiece& p, uint32_t first) { return p.span.first < first; })
                 : std::vector<WaterPiece>::const_iterator{};
        if (!list || piece == list->end() || piece->span.first != span.first) {
            add(out, span);
            return;
        }
        for (; piece != list->end() && piece->span.first < span.first + span.count; ++piece)
            if (shown(piece->box)) add(out, piece->span);
    };
    for (size_t c = 0; c < packed.water_cells.size(); ++c) {
        const GrassCell& cell = packed.water_cells[c];
        if (cell.count == 0 || !shown({cell.min, cell.max})) continue;
        if (flat) {
            add_shown(draw.spans, pieces ? &pieces->calm : nullptr, packed.calm_spans[c]);
            continue;
        }
        const uint32_t still = std::min(packed.water_still_counts[c], cell.count);
        const std::vector<WaterPiece>* list = pieces ? &pieces->head : nullptr;
        add_shown(draw.spans, list, {head->first + cell.first, cell.count - still});
        add_shown(draw.still, list, {head->first + cell.first + cell.count - still, still});
    }
    return draw;
}

std::vector<VkRect2D> sky_scissors(const LandDepth& land, uint32_t width, uint32_t height,
                                   const FarSkyCover* far) {
    const PixelRows rows = rows_past_land(land, height);
    if (rows.count == 0 || width == 0) return {};
    const size_t words = (size_t(width) + 63) / 64;
    const bool known = land.width == width && land.height == height && land.covered.size() == height * words;
    if (!known) return {{{0, int32_t(rows.first)}, {width, rows.count}}};
    const uint32_t tail = width % 64;
    const uint64_t last_word = tail == 0 ? ~uint64_t{0} : (uint64_t{1} << tail) - 1;
    static_assert(64 % kSkyBlock == 0 && kSkyBlock == 4);
    // A word's blocks, each as the bit of its first pixel: set where a pixel of the block is.
    const auto blocks = [](uint64_t bits) {
        bits |= bits >> 1;
        bits |= bits >> 2;
        return bits & 0x1111111111111111;
    };
    // The bands, each the rows of one row of blocks (the first and last may be cut short).
    const uint32_t end = rows.first + rows.count;
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    for (uint32_t y0 = rows.first; y0 < end;) {
        const uint32_t y1 = std::min(end, (y0 / kSkyBlock + 1) * kSkyBlock);
        bands.emplace_back(y0, y1);
        y0 = y1;
    }
    std::vector<uint64_t> open(words), wanted(bands.size() * words);
    for (size_t b = 0; b < bands.size(); ++b) {
        const auto [y0, y1] = bands[b];
        // The pixels the ground leaves open in the band's rows or the row on either side...
        std::fill(open.begin(), open.end(), 0);
        for (uint32_t y = y0 > 0 ? y0 - 1 : 0; y < std::min(height, y1 + 1); ++y) {
            const uint64_t* row = land.covered.data() + size_t(y) * words;
            for (size_t w = 0; w < words; ++w)
                open[w] |= ~row[w] & (w + 1 == words ? last_word : ~uint64_t{0});
        }
        // ... and a pixel beside one of them.
        for (size_t w = 0; w < words; ++w) {
            const uint64_t before = w > 0 ? open[w - 1] >> 63 : 0;
            const uint64_t after = w + 1 < words ? open[w + 1] << 63 : 0;
            wanted[b * words + w] = blocks(open[w] | open[w] << 1 | before | open[w] >> 1 | after);
        }
    }
    // The far land covers the open blocks of a column from the bottom up to a slope (along a column
    // the sight lines rise): the first open block it leaves uncovered ends the search.
    const bool same_eye = far && std::fabs(far->eye[0] - land.eye.x) <= 1e-3f &&
                          std::fabs(far->eye[1] - land.eye.y) <= 1e-3f &&
                          std::fabs(far->eye[2] - land.eye.z) <= 1e-3f;
    if (same_eye && !far->slopes.empty()) {
        const PixelRays rays = pixel_rays(land.view_projection, width, height);
        for (uint32_t x = 0; x < width; x += kSkyBlock) {
            // A block's corners on its edges, half a pixel beyond its pixels' centres; the block
            // above takes this one's upper corners.
            const double x0 = double(x), x1 = double(std::min(width, x + kSkyBlock));
            std::optional<std::pair<FarSkyCorner, FarSkyCorner>> below;
            for (size_t b = bands.size(); b-- > 0;) {
                uint64_t& word = wanted[b * words + x / 64];
                const uint64_t bit = uint64_t{1} << (x % 64);
                if ((word & bit) == 0) {
                    below.reset();
                    continue;
                }
                const double y0 = double(bands[b].first), y1 = double(bands[b].second);
                if (!below) below = {far_sky_corner(rays, x0, y1), far_sky_corner(rays, x1, y1)};
                const std::pair top{far_sky_corner(rays, x0, y0), far_sky_corner(rays, x1, y0)};
                if (!far_sky_covers(*far, {top.first, top.second, below->first, below->second})) break;
                below = top;
                word &= ~bit;
            }
        }
    }
    std::vector<VkRect2D> out;
    // The scissors reaching the previous band's last row, left to right, and this band's.
    std::vector<size_t> last, next;
    for (size_t b = 0; b < bands.size(); ++b) {
        const auto [y0, y1] = bands[b];
        const uint64_t* band = wanted.data() + b * words;
        // The runs of blocks holding one, each a scissor, joined to the previous band's scissor
        // of the same columns.
        next.clear();
        size_t above = 0;
        for (uint32_t x = 0; x < width;) {
            const auto block_at = [&](uint32_t at) { return (band[at / 64] >> (at % 64) & 1) != 0; };
            if (!block_at(x)) {
                x += kSkyBlock;
                continue;
            }
            uint32_t x1 = x + kSkyBlock;
            while (x1 < width && block_at(x1))
                x1 += kSkyBlock;
            x1 = std::min(x1, width);
            while (above < last.size() && uint32_t(out[last[above]].offset.x) < x)
                ++above;
            if (above < last.size() && uint32_t(out[last[above]].offset.x) == x &&
                out[last[above]].extent.width == x1 - x) {
                out[last[above]].extent.height += y1 - y0;
                next.push_back(last[above]);
            } else {
                next.push_back(out.size());
                out.push_back({{int32_t(x), int32_t(y0)}, {x1 - x, y1 - y0}});
            }
            x = x1;
        }
        std::swap(last, next);
    }
    return out;
}

void record_display_pass(PassFrame& f, VkImageView target_view) {
    const VkCommandBuffer cmd = f.cmd;
    Renderer& r = f.renderer;
    // The display's full-screen triangle writes every pixel (no depth test, no blend): a clear
    // first would only be a pass over the target that nothing sees.
    const VkRenderingAttachmentInfo color =
        attachment(target_view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                   VK_ATTACHMENT_STORE_OP_STORE);
    const VkRenderingAttachmentInfo depth =
        attachment(r.depth_copy.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_ATTACHMENT_LOAD_OP_LOAD,
                   VK_ATTACHMENT_STORE_OP_NONE);
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {r.width, r.height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    info.pDepthAttachment = &depth;
    vkCmdBeginRendering(cmd, &info);
    // The display's one triangle keeps to the target, as the sky's.
    set_viewport(cmd, r.width, r.height);
    count_pass(f, 12);

    const uint32_t variant =
        display_variant(display_view_is_calm(weather_block_bytes(r.sky_effects),
                                             std::max(f.data.block->scene.w, f.data.block->tone.y)),
                        display_view_is_bare(*f.data.block), display_view_is_flameless(*f.data.block));
    bind(f, family_pipeline(r.pipelines, r.pipelines.display, r.pipelines.display_variants, variant,
                            kDisplayStandIn));
    vkCmdDraw(cmd, 3, 1, 0, 0);
    count_draw();
    ++f.stats.fullscreen_passes;
    write_timestamp(f, 12);
    count_pass(f, 13);

    const std::vector<VisibleChunk>& visible = f.data.draws.visible;
    set_camera_viewport(f);
    // The water that can ride the waves draws through the wave model, the rest through the
    // pipeline without it: a device that runs a branch masked runs the model for every vertex of
    // a vector holding one top. With no waves standing both draw alike, so all of it goes without.
    const bool waves = water_waves_stand(f.data.block->waves, f.data.block->camera_light);
    bind(f, waves ? r.pipelines.water : r.pipelines.water_still);
    std::vector<std::pair<const ChunkGpu*, WaterHeadDraw>> water;
    {
        const Frustum planes = frustum_planes(f.data.camera.view_projection);
        const glm::vec3 eye(f.data.block->eye_time);
        const bool calm =
            water_lies_flat(f.data.block->waves, f.data.block->camera_light, f.data.block->globe.x);
        water.reserve(visible.size());
        for (const VisibleChunk& v : visible) {
            if (!v.chunk->buffer) continue;
            water.emplace_back(v.chunk, water_head_spans(v.chunk->packed, planes, eye, f.data.k, calm,
                                                         &f.data.draws.land, &v.chunk->water_pieces));
            const auto& [chunk, draw] = water.back();
            f.stats.triangles += draw_water_head(f, *chunk, *draw.range, draw.spans);
        }
    }
    // Waterfalls of far-voxel tiles beyond the loaded chunks.
    if (!f.data.in_space && !r.far_swap.resident.empty()) {
        const glm::vec4 e = f.data.block->eye_time;
        push_draw(f, r.camera_view);
        f.stats.triangles += draw_far_voxel_waterfalls(cmd, r.far_swap, {e.x, e.y, e.z}, f.data.k,
                                                       near_cover_distance(r.near_cover),
                                                       frustum_planes(f.data.camera.view_projection));
    }
    if (std::any_of(water.begin(), water.end(), [](const auto& w) { return !w.second.still.empty(); })) {
        bind(f, r.pipelines.water_still);
        for (const auto& [chunk, draw] : water)
            f.stats.triangles += draw_water_head(f, *chunk, *draw.range, draw.still);
    }
    bind(f, r.pipelines.water_blended);
    for (const VisibleChunk& v : visible)
        if (v.chunk->buffer)
            f.stats.triangles +=
                draw_split_mesh_tail(v.chunk->packed.ranges[1], cmd, v.chunk->buffer->buffer);
    write_timestamp(f, 13);
    count_pass(f, 14);

    draw_glass(f, r.pipelines.front_glass);
    write_timestamp(f, 14);
    count_pass(f, 0);
    vkCmdEndRendering(cmd);
}

}  // namespace mf::gpu
