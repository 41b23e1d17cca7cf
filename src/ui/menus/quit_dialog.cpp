#include "ui/menus/quit_dialog.h"

#include <algorithm>

#include "ui/menus/brand.h"
#include "ui/menus/menus.h"
#include "ui/menus/pieces.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::ui {

std::optional<QuitChoice> quit_failure_dialog(UiContext& ctx, const QuitFailure& failure) {
    const Rect screen = screen_rect(ctx);
    const float s = menu_scale(screen.width(), screen.height());
    const Painter p = Painter::root(ctx);
    p.fill_rect(screen, {}, scaled(kNavy, 0.7f));
    const float width = std::min(screen.width() - 40 * s, 720 * s);
    const float height = std::min(screen.height() - 40 * s, 300 * s);
    const Rect panel = Rect::centered(screen.center(), width, height);
    menu_panel(p, panel, s);
    outlined_text(p, {panel.center().x, panel.y0 + 40 * s}, {1, 1}, translate("menu.quit_failed.title"),
                  display(26, s), kCream, s);
    const float wrap = panel.width() - 56 * s;
    float y = panel.y0 + 76 * s;
    y += wrapped_text(p, {panel.x0 + 28 * s, y}, failure.reason, body(16, s), kCream, wrap) + 12 * s;
    const std::string where = tr_args("menu.quit_failed.elsewhere", {{"folder", failure.elsewhere}});
    y += wrapped_text(p, {panel.x0 + 28 * s, y}, where, body(15, s), kCream, wrap) + 8 * s;
    if (failure.elsewhere_failed)
        wrapped_text(p, {panel.x0 + 28 * s, y}, *failure.elsewhere_failed, strong(14, s),
                     opaque(255, 150, 140), wrap);

    const float third = (panel.width() - 56 * s - 20 * s) / 3;
    const Rect retry = Rect::from_size(panel.x0 + 28 * s, panel.y1 - 76 * s, third, 50 * s);
    const Rect elsewhere = Rect::from_size(retry.x1 + 10 * s, retry.y0, third, 50 * s);
    const Rect unsaved = Rect::from_size(elsewhere.x1 + 10 * s, retry.y0, third, 50 * s);
    if (brand_button(ctx, retry, "quit_failed.retry", translate("menu.quit_failed.retry"),
                     BrandStyle::Confirm, s)
            .clicked)
        return QuitChoice::Retry;
    if (brand_button(ctx, elsewhere, "quit_failed.elsewhere", translate("menu.quit_failed.save_elsewhere"),
                     BrandStyle::Primary, s)
            .clicked)
        return QuitChoice::SaveElsewhere;
    if (brand_button(ctx, unsaved, "quit_failed.unsaved", translate("menu.quit_failed.quit_unsaved"),
                     BrandStyle::Danger, s)
            .clicked)
        return QuitChoice::QuitUnsaved;
    return std::nullopt;
}

}  // namespace mf::ui
