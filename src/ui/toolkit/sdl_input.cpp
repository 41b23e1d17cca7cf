#include "ui/toolkit/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace mf::ui {

void init_sdl_input(UiContext& ctx) {
    ImGui::SetCurrentContext(ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "morrowfen-sdl2";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    const std::pair<ImGuiKey, SDL_Scancode> keys[] = {
        {ImGuiKey_Tab, SDL_SCANCODE_TAB},
        {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
        {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
        {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
        {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
        {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
        {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
        {ImGuiKey_Home, SDL_SCANCODE_HOME},
        {ImGuiKey_End, SDL_SCANCODE_END},
        {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
        {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
        {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
        {ImGuiKey_Space, SDL_SCANCODE_SPACE},
        {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
        {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
        {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
        {ImGuiKey_A, SDL_SCANCODE_A},
        {ImGuiKey_C, SDL_SCANCODE_C},
        {ImGuiKey_V, SDL_SCANCODE_V},
        {ImGuiKey_X, SDL_SCANCODE_X},
        {ImGuiKey_Y, SDL_SCANCODE_Y},
        {ImGuiKey_Z, SDL_SCANCODE_Z},
    };
    for (const auto& [key, code] : keys)
        io.KeyMap[key] = int(code);
    // Text events stay on: started only once a field has the focus, the letters typed between the
    // click and the next frame would never arrive.
    SDL_StartTextInput();
    io.SetClipboardTextFn = [](void*, const char* text) { SDL_SetClipboardText(text); };
    io.GetClipboardTextFn = [](void*) -> const char* {
        static std::string held;
        char* text = SDL_GetClipboardText();
        held = text ? text : "";
        SDL_free(text);
        return held.c_str();
    };
}

bool feed_sdl_event(UiContext& ctx, const SDL_Event& event) {
    ImGui::SetCurrentContext(ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEMOTION:
            io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y));
            return io.WantCaptureMouse;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
            const int b = event.button.button == SDL_BUTTON_LEFT     ? 0
                          : event.button.button == SDL_BUTTON_RIGHT  ? 1
                          : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                     : -1;
            if (b >= 0) {
                if (down) {
                    ctx.mouse_pressed[size_t(b)] = true;
                    io.MouseDown[b] = true;
                } else if (ctx.mouse_pressed[size_t(b)]) {
                    ctx.mouse_released[size_t(b)] = true;  // released at the next frame
                } else {
                    io.MouseDown[b] = false;
                }
            }
            return io.WantCaptureMouse;
        }
        case SDL_MOUSEWHEEL:
            io.MouseWheel += float(event.wheel.y);
            io.MouseWheelH += float(event.wheel.x);
            return io.WantCaptureMouse;
        case SDL_TEXTINPUT:
            io.AddInputCharactersUTF8(event.text.text);
            return io.WantTextInput;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = int(event.key.keysym.scancode);
            if (code < 0 || code >= int(IM_ARRAYSIZE(io.KeysDown))) return io.WantTextInput;
            if (event.type == SDL_KEYDOWN) {
                io.KeysDown[code] = true;
                if (event.key.repeat) return io.WantTextInput;
                ctx.mods_pressed |= uint16_t(event.key.keysym.mod);
                // Down again: a release still waiting from an earlier tap no longer applies, and the
                // next frame sees a fresh press.
                std::erase(ctx.keys_to_release, code);
                std::erase(ctx.keys_release_next, code);
                if (std::find(ctx.keys_pressed.begin(), ctx.keys_pressed.end(), code) ==
                    ctx.keys_pressed.end())
                    ctx.keys_pressed.push_back(code);
            } else if (std::find(ctx.keys_pressed.begin(), ctx.keys_pressed.end(), code) !=
                       ctx.keys_pressed.end()) {
                ctx.keys_to_release.push_back(code);  // released at the next frame
            } else {
                io.KeysDown[code] = false;
            }
            return io.WantTextInput;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            return false;
        default:
            return false;
    }
}

void sdl_frame_input(UiContext& ctx, SDL_Window* window, bool cursor_free) {
    ImGui::SetCurrentContext(ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    // Releases wait one frame so that the frame sees the press.
    for (size_t b = 0; b < ctx.mouse_pressed.size(); ++b) {
        if (ctx.mouse_release_next[b]) io.MouseDown[b] = false;
        ctx.mouse_release_next[b] = ctx.mouse_released[b];
        ctx.mouse_pressed[b] = ctx.mouse_released[b] = false;
    }
    for (int code : ctx.keys_release_next)
        io.KeysDown[code] = false;
    // The toolkit counts a press where a key's down time starts again: a key tapped in the last
    // frame and again since then is pressed anew rather than held on.
    for (int code : ctx.keys_pressed)
        io.KeysDownDuration[code] = -1.0f;
    ctx.keys_release_next = std::move(ctx.keys_to_release);
    ctx.keys_to_release.clear();
    ctx.keys_pressed.clear();
    const int mods = int(SDL_GetModState()) | ctx.mods_pressed;
    ctx.mods_pressed = 0;
    io.KeyShift = (mods & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mods & KMOD_CTRL) != 0;
    io.KeyAlt = (mods & KMOD_ALT) != 0;
    io.KeySuper = (mods & KMOD_GUI) != 0;
    if (!cursor_free) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        return;
    }
    static std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT> cursors{};
    if (!cursors[0]) {
        cursors[ImGuiMouseCursor_Arrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors[ImGuiMouseCursor_TextInput] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
        cursors[ImGuiMouseCursor_ResizeAll] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
        cursors[ImGuiMouseCursor_ResizeNS] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
        cursors[ImGuiMouseCursor_ResizeEW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
        cursors[ImGuiMouseCursor_ResizeNESW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
        cursors[ImGuiMouseCursor_ResizeNWSE] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
        cursors[ImGuiMouseCursor_Hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        cursors[ImGuiMouseCursor_NotAllowed] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
    }
    (void)window;
    const ImGuiMouseCursor want = ImGui::GetMouseCursor();
    if (want >= 0 && want < ImGuiMouseCursor_COUNT && cursors[size_t(want)])
        SDL_SetCursor(cursors[size_t(want)]);
}

}  // namespace mf::ui
