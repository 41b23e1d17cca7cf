#include "ui/toolkit/context.h"

#include <algorithm>
#include <cmath>

#include "gpu/screen/ui_painter.h"
#include "imgui_internal.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {

Rgba at_alpha(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto m = [a](uint8_t v) { return uint8_t(std::lround(v * (a / 255.0))); };
    return {m(r), m(g), m(b), a};
}

Rgba scaled(Rgba c, float f) {
    if (!(f >= 0.0f)) f = 0.0f;
    f = std::min(f, 1.0f);
    auto m = [f](uint8_t v) { return uint8_t(std::lround(v * f)); };
    return {m(c.r), m(c.g), m(c.b), m(c.a)};
}

Rgba mix(Rgba a, Rgba b, float t) {
    auto m = [t](uint8_t x, uint8_t y) {
        return uint8_t(std::clamp(std::lround((1.0f - t) * x + t * y), 0l, 255l));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Rect Rect::intersect(const Rect& o) const {
    Rect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    return r;
}

Id make_id(std::string_view text) {
    return ImHashStr(text.data(), text.size(), 0);
}

Id id_with(Id id, std::string_view text) {
    return ImHashStr(text.data(), text.size(), id);
}

Id id_with(Id id, int64_t value) {
    return ImHashData(&value, sizeof(value), id);
}

UiContext::UiContext() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    imgui = ImGui::CreateContext();
    // A new context becomes current only when none was; set it up, not the one before it.
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Our painter draws any number of vertices per list through 32-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendRendererName = "morrowfen-vulkan";
    if (previous) ImGui::SetCurrentContext(previous);
}

UiContext::~UiContext() {
    fonts.reset();
    if (imgui) ImGui::DestroyContext(imgui);
}

Texture UiContext::upload(std::string_view name, uint32_t width, uint32_t height,
                          std::span<const uint8_t> rgba) {
    if (!textures.upload) return {};
    const uint32_t id = textures.upload(name, width, height, rgba);
    if (id == 0) return {};
    return {id, width, height};
}

Texture UiContext::upload_nearest(std::string_view name, uint32_t width, uint32_t height,
                                  std::span<const uint8_t> rgba) {
    const Texture t = upload(name, width, height, rgba);
    if (t && textures.nearest) textures.nearest(t.id);
    return t;
}

void UiContext::release(Texture& texture) {
    if (texture.id && textures.release) textures.release(texture.id);
    texture = {};
}

float animate_bool(UiContext& ctx, Id id, bool target, float seconds) {
    const float goal = target ? 1.0f : 0.0f;
    auto [it, fresh] = ctx.animations.try_emplace(id, goal);
    if (fresh) return goal;
    float& v = it->second;
    if (seconds <= 0.0f) {
        v = goal;
    } else {
        const float step = ctx.dt / seconds;
        v = v < goal ? std::min(goal, v + step) : std::max(goal, v - step);
    }
    return v;
}

void begin_ui_frame(UiContext& ctx, float width, float height, double time) {
    ImGui::SetCurrentContext(ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(std::max(width, 0.0f), std::max(height, 0.0f));
    const double dt = ctx.time > 0.0 ? time - ctx.time : 1.0 / 60.0;
    io.DeltaTime = float(std::clamp(dt, 1e-4, 0.25));
    ctx.dt = io.DeltaTime;
    ctx.time = time;
    // Smoothed wheel: a share of what is left goes out each frame.
    ctx.scroll_left += io.MouseWheel * 50.0f;
    const float share = std::min(1.0f, ctx.dt * 14.0f);
    ctx.scroll_y = std::abs(ctx.scroll_left) < 0.5f ? ctx.scroll_left : ctx.scroll_left * share;
    ctx.scroll_left -= ctx.scroll_y;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##morrowfen.root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(2);
    ctx.draw_list = ImGui::GetWindowDrawList();
}

void end_ui_frame(UiContext& ctx, gpu::UiDrawList& out) {
    ImGui::End();
    ImGui::Render();
    ctx.draw_list = nullptr;
    out.vertices.clear();
    out.indices.clear();
    out.commands.clear();
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || !data->Valid) return;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const uint32_t base = uint32_t(out.vertices.size());
        for (const ImDrawVert& v : list->VtxBuffer)
            out.vertices.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col});
        for (const ImDrawCmd& c : list->CmdBuffer) {
            if (c.UserCallback != nullptr || c.ElemCount == 0) continue;
            gpu::UiDrawCommand cmd;
            cmd.clip = {c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w};
            cmd.texture = uint32_t(reinterpret_cast<uintptr_t>(c.TextureId));
            cmd.first_index = uint32_t(out.indices.size());
            cmd.index_count = c.ElemCount;
            for (unsigned i = 0; i < c.ElemCount; ++i)
                out.indices.push_back(base + c.VtxOffset + list->IdxBuffer[int(c.IdxOffset + i)]);
            out.commands.push_back(cmd);
        }
    }
}

Rect screen_rect(const UiContext& ctx) {
    const ImGuiIO& io = ctx.imgui ? ctx.imgui->IO : ImGui::GetIO();
    return {0.0f, 0.0f, io.DisplaySize.x, io.DisplaySize.y};
}

}  // namespace mf::ui
