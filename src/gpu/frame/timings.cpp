#include "gpu/frame/timings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "gpu/frame/passes.h"
#include "rendu/contexte.h"

namespace mf::gpu {

namespace {

std::optional<PassStatistics> read_pass_statistics(const Renderer& r, const rendu::Contexte& ctx,
                                                   uint32_t slot);

rendu::Result<RenderStats> offscreen_frame(Renderer& r, const rendu::Contexte& ctx,
                                           const rendu::CibleRendu& target, const rendu::Tampon* readback,
                                           StreamingUpdate& update, const SceneInput& scene) {
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool_info.queueFamilyIndex = ctx.queue_family;
    VkCommandPool pool = VK_NULL_HANDLE;
    if (VkResult e = vkCreateCommandPool(ctx.device, &pool_info, nullptr, &pool); e != VK_SUCCESS)
        return rendu::fail(e);
    // Destroying the pool frees its command buffer, on every path.
    struct PoolGuard {
        const rendu::Contexte& ctx;
        VkCommandPool pool;
        ~PoolGuard() { vkDestroyCommandPool(ctx.device, pool, nullptr); }
    } guard{ctx, pool};

    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    if (VkResult e = vkAllocateCommandBuffers(ctx.device, &alloc, &cmd); e != VK_SUCCESS)
        return rendu::fail(e);
    if (VkResult e = begin_frame_commands(ctx, cmd); e != VK_SUCCESS) return rendu::fail(e);

    // Offscreen pictures are compared pixel by pixel: their frames wait for the light field they
    // asked for (the window's frames never do).
    const bool settled = std::exchange(r.light_field.settle, true);
    auto stats = render_frame(r, ctx, 0, cmd, target.image, target.view, scene, update);
    r.light_field.settle = settled;
    if (!stats) return stats;

    if (readback) {
        constexpr auto all_graphics = VK_PIPELINE_STAGE_2_ALL_GRAPHICS_BIT;
        constexpr auto rw = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        record_colour_copy(cmd, target.image, target.width, target.height, readback->buffer);
        const rendu::CibleRendu& depth = r.scene_depth;
        image_barrier(cmd, depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL,
                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, all_graphics, rw, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_READ_BIT);
        VkBufferImageCopy d{};
        d.bufferOffset = uint64_t(target.width) * target.height * target.bytes_per_pixel;
        d.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        d.imageExtent = {depth.width, depth.height, 1};
        vkCmdCopyImageToBuffer(cmd, depth.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->buffer, 1,
                               &d);
    }
    if (VkResult e = vkEndCommandBuffer(cmd); e != VK_SUCCESS) return rendu::fail(e);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    if (VkResult e = vkQueueSubmit(ctx.queue, 1, &submit, VK_NULL_HANDLE); e != VK_SUCCESS)
        return rendu::fail(e);
    if (VkResult e = vkQueueWaitIdle(ctx.queue); e != VK_SUCCESS) return rendu::fail(e);
    read_gpu_timings(r, ctx, 0, *stats);
    r.offscreen_counts = read_pass_statistics(r, ctx, 0);
    if (r.offscreen_counts)
        stats->pass_overdraw = camera_pass_overdraw(*r.offscreen_counts, r.width, r.height);
    return stats;
}

}  // namespace

const std::array<std::string_view, 14>& pass_names() {
    static const std::array<std::string_view, 14> names{
        "uploads", "shadow_far", "shadow_near", "terrain",  "horizon", "models", "plants",
        "grass",   "sky",        "glass",       "exposure", "display", "water",  "front_glass"};
    return names;
}

void fill_gpu_timings(const std::array<uint64_t, kTimestampsPerSlot>& t, float period, RenderStats& stats,
                      ScenePassOrder order) {
    const double scale = double(period) * 0.000001;
    auto d = [&](size_t a, size_t b) { return t[b] > t[a] ? float(double(t[b] - t[a]) * scale) : 0.0f; };
    stats.gpu_ms = d(0, 14);
    stats.gpu_pass_ms = std::array<float, 3>{d(0, 3), d(3, 10), d(10, 14)};
    std::array<float, 14> passes{};
    const auto stamps = timestamp_write_order_of(order);
    for (size_t i = 1; i < kTimestampsPerSlot; ++i)
        passes[stamps[i] - 1] = d(stamps[i - 1], stamps[i]);
    stats.gpu_passes = passes;
}

void read_gpu_timings(Renderer& r, const rendu::Contexte& ctx, uint32_t slot, RenderStats& stats) {
    if (r.query_pool == VK_NULL_HANDLE || slot >= kFrameSlots || !r.frames[slot].timestamps_recorded ||
        !r.pass_timings)
        return;
    std::array<uint64_t, kTimestampsPerSlot> ticks{};
    const VkResult e =
        vkGetQueryPoolResults(ctx.device, r.query_pool, slot_first_query(slot), kTimestampsPerSlot,
                              sizeof(ticks), ticks.data(), sizeof(uint64_t), VK_QUERY_RESULT_64_BIT);
    if (e != VK_SUCCESS) return;
    fill_gpu_timings(ticks, ctx.timestamp_period, stats, r.frames[slot].order);
}

void copy_slot_timestamps(Renderer& r, VkCommandBuffer cmd, uint32_t slot) {
    if (r.query_pool == VK_NULL_HANDLE || slot >= kFrameSlots) return;
    FrameResources& f = r.frames[slot];
    // A frame without timestamps leaves no copy: an older frame's must not stand for it.
    f.timings_copied = false;
    if (!f.timestamps_recorded || !r.pass_timings) return;
    // Without the wait flag: a timestamp not yet written comes with availability 0.
    vkCmdCopyQueryPoolResults(cmd, r.query_pool, slot_first_query(slot), kTimestampsPerSlot, f.timings.buffer,
                              0, kCopiedTimestampBytes,
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
    f.timings_copied = true;
    f.copied_order = f.order;
}

void read_copied_gpu_timings(const Renderer& r, const rendu::Contexte& ctx, uint32_t slot,
                             RenderStats& stats) {
    if (r.query_pool == VK_NULL_HANDLE || slot >= kFrameSlots || !r.frames[slot].timings_copied ||
        !r.pass_timings)
        return;
    auto bytes =
        rendu::read_buffer_bytes(r.frames[slot].timings, ctx, kTimestampsPerSlot * kCopiedTimestampBytes);
    if (!bytes) return;
    std::array<uint64_t, kTimestampsPerSlot> ticks{};
    for (uint32_t k = 0; k < kTimestampsPerSlot; ++k) {
        uint64_t available = 0;
        std::memcpy(&ticks[k], bytes->data() + k * kCopiedTimestampBytes, 8);
        std::memcpy(&available, bytes->data() + k * kCopiedTimestampBytes + 8, 8);
        if (available == 0) return;
    }
    fill_gpu_timings(ticks, ctx.timestamp_period, stats, r.frames[slot].copied_order);
}

namespace {

// A pass's query as read or copied: its counts in bit order, then its availability.
constexpr uint64_t kCountStride = (kPassCounts + 1) * sizeof(uint64_t);
constexpr uint64_t kSlotCountBytes = kCountedPassesPerSlot * kCountStride;

PassStatistics statistics_from(const uint64_t* raw) {
    PassStatistics out;
    for (uint32_t k = 0; k < kCountedPassesPerSlot; ++k) {
        const uint64_t* q = raw + k * (kPassCounts + 1);
        if (q[kPassCounts] == 0) continue;
        PassCount c{};
        std::copy(q, q + kPassCounts, c.begin());
        out[k] = c;
    }
    return out;
}

// The slot's counts read from the queries without waiting, for a frame done while no other is in
// flight (an offscreen frame, as read_gpu_timings); none when not counting or the slot drew none.
// Read once: lavapipe's answer to a second read of a query is wrong.
std::optional<PassStatistics> read_pass_statistics(const Renderer& r, const rendu::Contexte& ctx,
                                                   uint32_t slot) {
    if (r.statistics_pool == VK_NULL_HANDLE || slot >= kFrameSlots || !r.frames[slot].statistics_recorded)
        return std::nullopt;
    std::array<uint64_t, kSlotCountBytes / sizeof(uint64_t)> raw{};
    const VkResult e = vkGetQueryPoolResults(ctx.device, r.statistics_pool, slot_first_count(slot),
                                             kCountedPassesPerSlot, sizeof(raw), raw.data(), kCountStride,
                                             VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
    if (e != VK_SUCCESS && e != VK_NOT_READY) return std::nullopt;
    return statistics_from(raw.data());
}

}  // namespace

rendu::Result<bool> start_pass_statistics(Renderer& r, const rendu::Contexte& ctx, uint32_t every) {
    if (r.statistics_pool != VK_NULL_HANDLE) return true;
    if (!ctx.optional_features.pipeline_statistics_query) return false;
    r.statistics_every = std::max(every, 1u);
    r.statistics_first = r.frames_begun + 1;
    VkQueryPoolCreateInfo q{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    q.queryType = VK_QUERY_TYPE_PIPELINE_STATISTICS;
    q.queryCount = kCountedPassesPerSlot * kFrameSlots;
    q.pipelineStatistics = VK_QUERY_PIPELINE_STATISTIC_INPUT_ASSEMBLY_PRIMITIVES_BIT |
                           VK_QUERY_PIPELINE_STATISTIC_VERTEX_SHADER_INVOCATIONS_BIT |
                           VK_QUERY_PIPELINE_STATISTIC_CLIPPING_PRIMITIVES_BIT |
                           VK_QUERY_PIPELINE_STATISTIC_FRAGMENT_SHADER_INVOCATIONS_BIT;
    VkQueryPool pool = VK_NULL_HANDLE;
    if (VkResult e = vkCreateQueryPool(ctx.device, &q, nullptr, &pool); e != VK_SUCCESS)
        return rendu::fail(e);
    r.statistics_pool = pool;
    for (FrameResources& f : r.frames) {
        auto copy =
            rendu::create_buffer(ctx, kSlotCountBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        if (!copy) {
            stop_pass_statistics(r, ctx);
            return rendu::fail(copy.error());
        }
        f.statistics = *copy;
        f.statistics_recorded = f.statistics_copied = false;
    }
    return true;
}

bool frame_counted(const Renderer& r, uint64_t frame) {
    return r.statistics_pool != VK_NULL_HANDLE && frame >= r.statistics_first &&
           (frame - r.statistics_first) % r.statistics_every == 0;
}

void stop_pass_statistics(Renderer& r, const rendu::Contexte& ctx) {
    if (r.statistics_pool) vkDestroyQueryPool(ctx.device, r.statistics_pool, nullptr);
    r.statistics_pool = VK_NULL_HANDLE;
    for (FrameResources& f : r.frames) {
        if (f.statistics && f.statistics->buffer) rendu::destroy_buffer(*f.statistics, ctx);
        f.statistics.reset();
        f.statistics_recorded = f.statistics_copied = false;
    }
}

void copy_slot_statistics(Renderer& r, VkCommandBuffer cmd, uint32_t slot) {
    if (r.statistics_pool == VK_NULL_HANDLE || slot >= kFrameSlots) return;
    FrameResources& f = r.frames[slot];
    // A frame that counted nothing leaves no copy: an older frame's must not stand for it.
    f.statistics_copied = false;
    if (!f.statistics_recorded || !f.statistics) return;
    // Without the wait flag: a pass the frame did not count comes with availability 0.
    vkCmdCopyQueryPoolResults(cmd, r.statistics_pool, slot_first_count(slot), kCountedPassesPerSlot,
                              f.statistics->buffer, 0, kCountStride,
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
    f.statistics_copied = true;
}

std::optional<PassStatistics> read_copied_pass_statistics(const Renderer& r, const rendu::Contexte& ctx,
                                                          uint32_t slot) {
    if (r.statistics_pool == VK_NULL_HANDLE || slot >= kFrameSlots || !r.frames[slot].statistics_copied)
        return std::nullopt;
    auto bytes = rendu::read_buffer_bytes(*r.frames[slot].statistics, ctx, kSlotCountBytes);
    if (!bytes) return std::nullopt;
    std::array<uint64_t, kSlotCountBytes / sizeof(uint64_t)> raw{};
    std::memcpy(raw.data(), bytes->data(), kSlotCountBytes);
    return statistics_from(raw.data());
}

std::array<float, kCountedPassesPerSlot> camera_pass_overdraw(const PassStatistics& counts, uint32_t width,
                                                              uint32_t height) {
    std::array<float, kCountedPassesPerSlot> out;
    out.fill(std::numeric_limits<float>::quiet_NaN());
    const double pixels = double(width) * double(height);
    if (pixels <= 0.0) return out;
    // The uploads and the two shadow maps come first; the rest draw into the camera's target.
    for (uint32_t k = 3; k < kCountedPassesPerSlot; ++k)
        if (counts[k]) out[k] = float(double((*counts[k])[3]) / pixels);
    return out;
}

rendu::Result<std::array<float, 4>> read_measured(const Renderer& r, const rendu::Contexte& ctx) {
    auto bytes = rendu::read_buffer_bytes(r.camera_meter, ctx, 16);
    if (!bytes) return rendu::fail(bytes.error());
    std::array<float, 4> out{};
    std::memcpy(out.data(), bytes->data(), 16);
    return out;
}

VkResult begin_frame_commands(const rendu::Contexte& ctx, VkCommandBuffer cmd) {
    (void)ctx;
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    return vkBeginCommandBuffer(cmd, &begin);
}

rendu::Result<RenderStats> render_offscreen(Renderer& r, const rendu::Contexte& ctx,
                                            const rendu::CibleRendu& target, const rendu::Tampon* readback,
                                            StreamingUpdate& update, const SceneInput& scene) {
    return offscreen_frame(r, ctx, target, readback, update, scene);
}

}  // namespace mf::gpu
