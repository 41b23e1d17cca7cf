#include "ui/hud/dimension_veil.h"

#include <algorithm>
#include <cmath>

#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::ui {

namespace {

constexpr uint8_t kHellPlace = 9;

uint8_t alpha_of(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

const char* destination_key(uint8_t place) {
    switch (place) {
        case 8: return "world.transition.surface";
        case kHellPlace: return "world.transition.depths";
        case 10: return "world.transition.moon";
        case 5: return "world.transition.belt";
        default: return "world.transition.planet";
    }
}

float ease(float v) {
    return v * v * (3.0f - 2.0f * v);
}

}  // namespace

float veil_in_strength(float t) {
    return std::pow(std::min(t / 1.7f, 1.0f), 1.5f);
}

float veil_out_strength(float t) {
    return 1.0f - std::pow(std::min(t / 2.4f, 1.0f), 0.8f);
}

float crossfade_strength(float t) {
    return 1.0f - ease(std::min(t / 1.2f, 1.0f));
}

VeilPlan veil_plan(float b, float width, float height, uint8_t place) {
    VeilPlan plan;
    if (!(b > 0.001f)) return plan;
    const bool hell = place == kHellPlace;
    const uint8_t a = alpha_of(b * 255.0f);
    const Rect screen{0.0f, 0.0f, width, height};
    plan.bands.push_back({screen, hell ? at_alpha(22, 3, 1, a) : at_alpha(0, 0, 0, a)});
    if (hell && b > 0.2f) {
        const float o = std::clamp((b - 0.2f) / 0.8f, 0.0f, 1.0f);
        const float h = height * (0.55f * o + 0.15f);
        for (int i = 0; i < 10; ++i) {
            const float top = height - (1.0f - float(i) / 10.0f) * h;
            plan.bands.push_back({{0.0f, top, width, height},
                                  at_alpha(200, 52, 10, alpha_of((float(i) / 10.0f + 0.4f) * 26.0f * o))});
        }
    }
    if (b > 0.85f) {
        const float c = std::clamp((b - 0.85f) / 0.15f, 0.0f, 1.0f);
        const uint8_t ca = alpha_of(c * 255.0f);
        plan.text_key = destination_key(place);
        plan.text_colour = hell ? at_alpha(196, 82, 40, ca) : at_alpha(214, 220, 236, ca);
        plan.font_size = std::max(0.035f * height, 16.0f);
    }
    return plan;
}

void draw_veil(UiContext& ctx, float strength, uint8_t place) {
    const Rect screen = screen_rect(ctx);
    const VeilPlan plan = veil_plan(strength, screen.width(), screen.height(), place);
    if (plan.bands.empty()) return;
    // Drawn last into the frame's list, so it lies over the whole interface.
    const Painter p = Painter::root(ctx);
    for (const VeilBand& band : plan.bands) p.fill_rect(band.rect, {}, band.colour);
    if (plan.text_key) {
        const Font font{Family::Proportional, plan.font_size};
        const std::string text = translate(*plan.text_key);
        const ImVec2 size = text_size(ctx, font, text);
        p.text({screen.center().x - size.x / 2, screen.center().y - size.y / 2}, font, plan.text_colour, text);
    }
}

void draw_crossfade(UiContext& ctx, Texture picture, float strength) {
    if (!picture || strength <= 0.001f) return;
    const Rect screen = screen_rect(ctx);
    Painter::root(ctx).image(picture, screen, {}, {0.0f, 0.0f}, {1.0f, 1.0f},
                             {255, 255, 255, alpha_of(strength * 255.0f)});
}

std::vector<uint8_t> halve_capture(std::span<const uint8_t> px, uint32_t width, uint32_t height, bool bgr) {
    const uint32_t w = (width + 1) / 2, h = (height + 1) / 2;
    std::vector<uint8_t> out(size_t(w) * h * 4, 255);
    const auto at = [&](uint32_t x, uint32_t y, uint32_t c) -> uint32_t {
        const size_t i = (size_t(y) * width + x) * 4 + c;
        return i < px.size() ? px[i] : 0;
    };
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            const uint32_t x0 = 2 * i, x1 = std::min(2 * i + 1, width - 1);
            const uint32_t y0 = 2 * j, y1 = std::min(2 * j + 1, height - 1);
            uint8_t* o = &out[(size_t(j) * w + i) * 4];
            for (uint32_t c = 0; c < 3; ++c)
                o[c] = uint8_t((at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c)) / 4);
            if (bgr) std::swap(o[0], o[2]);
        }
    return out;
}

}  // namespace mf::ui
