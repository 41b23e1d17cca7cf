// The window's key events reach the menus even when a press and its release fall between two
// frames (a slow machine draws one to three frames a second).
#include "ui/toolkit/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "gpu/screen/ui_painter.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {
namespace {

constexpr float kInputWidth = 1280, kInputHeight = 720;

SDL_Event key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

SDL_Event text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, s, sizeof e.text.text - 1);
    return e;
}

struct InputHeadless {
    UiContext ctx;
    UiState ui;
    double time = 10.0;

    InputHeadless() {
        ctx.textures.upload = [n = 0u](std::string_view, uint32_t, uint32_t,
                                       std::span<const uint8_t>) mutable { return ++n; };
        ctx.textures.release = [](uint32_t) {};
        EXPECT_TRUE(build_font_atlas(ctx, font_definitions()));
        init_sdl_input(ctx);
    }

    // The events that arrived since the last frame, then one frame a second later.
    void frame(std::initializer_list<SDL_Event> events = {}) {
        for (const SDL_Event& e : events)
            feed_sdl_event(ctx, e);
        sdl_frame_input(ctx, nullptr, false);
        begin_ui_frame(ctx, kInputWidth, kInputHeight, time);
        draw_ui(ui, ctx, {});
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        time += 1.0;
    }
};

WorldEntry input_world(std::string key, std::string name) {
    WorldEntry w;
    w.key = std::move(key);
    w.meta.name = std::move(name);
    return w;
}

TEST(SdlInput, EnterTappedBetweenTwoFramesActsOnce) {
    InputHeadless h;
    h.ui.page = MenuPage::Solo;
    h.ui.worlds = {input_world("42", "Home")};
    h.frame();
    h.ui.page_changed_at = h.time - 1.0;
    h.frame({key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), key(SDL_KEYUP, SDL_SCANCODE_RETURN)});
    ASSERT_TRUE(h.ui.pending_world);
    EXPECT_EQ(std::get<OpenWorld>(*h.ui.pending_world).key, "42");
    h.ui.pending_world.reset();
    h.frame();
    EXPECT_FALSE(h.ui.pending_world) << "the tap is released at the next frame, not pressed again";
}

TEST(SdlInput, TypingAndEditingKeysTappedBetweenFramesReachATextField) {
    InputHeadless h;
    h.ui.page = MenuPage::Worlds;
    h.ui.worlds = {input_world("42", "Home")};
    h.ui.selected_world = "42";
    h.ui.rename_target = "42";
    h.ui.rename_text = "Home";
    h.ui.page_changed_at = 0.0;
    h.frame();
    h.frame();  // the field takes the focus, its text selected
    h.frame({key(SDL_KEYDOWN, SDL_SCANCODE_END), key(SDL_KEYUP, SDL_SCANCODE_END)});
    h.frame({key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE)});
    EXPECT_EQ(h.ui.rename_text, "Hom");
    // Pressed again before the deferred release: still one press per frame, and the key ends up.
    h.frame({key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE),
             key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE)});
    EXPECT_EQ(h.ui.rename_text, "Ho");
    h.frame({text("u"), text("s"), text("e")});
    EXPECT_EQ(h.ui.rename_text, "House");
    h.frame();
    EXPECT_EQ(h.ui.rename_text, "House");
    EXPECT_FALSE(ImGui::GetIO().KeysDown[SDL_SCANCODE_BACKSPACE]);
}

// Letters typed quickly all arrive before the screen's next frame reads them: the inventory key
// among them ("furnace") is a letter of the search they start, not the key that shuts the screen.
TEST(SdlInput, TheInventoryKeyIsALetterOfASearchTypedBeforeTheFrameReadsIt) {
    InputHeadless h;
    h.ui.mode = UiMode::Playing;
    h.ui.inventory_open = true;
    EXPECT_FALSE(inventory_search_has_keys(h.ui, h.ctx)) << "nothing typed: the key shuts the screen";
    for (const char* c : {"f", "u", "r", "n", "a", "c"})
        feed_sdl_event(h.ctx, text(c));
    EXPECT_TRUE(inventory_search_has_keys(h.ui, h.ctx));
    h.ui.inventory_open = false;
    EXPECT_FALSE(inventory_search_has_keys(h.ui, h.ctx)) << "a closed screen has no field";

    struct Case {
        const char* unread;
        bool active, book, has_keys;
    };
    const Case cases[] = {
        {"", false, false, false}, {"1", false, false, false}, {"1abc", false, false, false},
        {"x", false, false, true}, {"é", false, false, true},  {"", true, false, true},
        {"", false, true, true},   {"9", true, false, true},
    };
    UiState st;
    st.mode = UiMode::Playing;
    st.inventory_open = true;
    for (const Case& c : cases) {
        st.inventory.search_active = c.active;
        st.inventory.recipe_book.search_focused = c.book;
        EXPECT_EQ(inventory_search_has_keys(st, c.unread), c.has_keys)
            << "'" << c.unread << "' active " << c.active << " book " << c.book;
    }
}

}  // namespace
}  // namespace mf::ui
