#include "app/play/play.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "app/play/open_world.h"
#include "app/window/app.h"
#include "app/window/debug_view.h"
#include "app/window/window.h"

namespace mf::app {
namespace {

constexpr std::array<std::pair<HeldControl, SDL_Scancode>, 7> kHeldKeys{{
    {HeldControl::Forward, SDL_SCANCODE_W},
    {HeldControl::Back, SDL_SCANCODE_S},
    {HeldControl::Left, SDL_SCANCODE_A},
    {HeldControl::Right, SDL_SCANCODE_D},
    {HeldControl::Thrust, SDL_SCANCODE_SPACE},
    {HeldControl::Sprint, SDL_SCANCODE_LSHIFT},
    {HeldControl::Chute, SDL_SCANCODE_LCTRL},
}};

// Two presses of Space at most this far apart toggle Dreamer flight.
constexpr Uint32 kDoubleSpaceMs = 300;

constexpr std::uint16_t bit(HeldControl c) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(c));
}

}  // namespace

void note_play_event(PlayInput& play, const SDL_Event& event, std::uint64_t selected) {
    game::FrameInput& p = play.pressed;
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        for (const auto& [control, code] : kHeldKeys)
            if (event.key.keysym.scancode == code) play.went_down |= bit(control);
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button == SDL_BUTTON_LEFT) play.went_down |= bit(HeldControl::Attack);
        if (event.button.button == SDL_BUTTON_RIGHT) play.went_down |= bit(HeldControl::Use);
    }
    switch (event.type) {
        case SDL_MOUSEMOTION:
            play.mouse_dx += static_cast<float>(event.motion.xrel);
            play.mouse_dy += static_cast<float>(event.motion.yrel);
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.y != 0)
                p.select = {1, event.wheel.y < 0 ? (selected + 1) % 9 : (selected + 8) % 9};
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) p.attack_key = 1;
            // The use button also gets into the vehicle under the aim, and out of it.
            if (event.button.button == SDL_BUTTON_RIGHT) p.use_key = 1;
            if (event.button.button == SDL_BUTTON_MIDDLE) p.pick_key = 1;
            break;
        case SDL_KEYDOWN: {
            if (event.key.repeat) break;
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
                p.select = {1, static_cast<std::uint64_t>(code - SDL_SCANCODE_1)};
            switch (code) {
                case SDL_SCANCODE_F5:
                    p.camera_key = 1;
                    break;
                case SDL_SCANCODE_F:
                    p.fly_key = 1;
                    break;
                case SDL_SCANCODE_RETURN:
                    p.respawn_key = 1;
                    p.enter_key = 1;
                    break;
                // Q places the held block; with a melee weapon in hand it is the heavy strike.
                case SDL_SCANCODE_Q:
                    p.place_key = 1;
                    p.special_key = 1;
                    break;
                case SDL_SCANCODE_C:
                    p.craft_key = 1;
                    break;
                case SDL_SCANCODE_R:
                    p.swing_key = 1;
                    break;
                case SDL_SCANCODE_G:
                    p.drive_key = 1;
                    break;
                case SDL_SCANCODE_H:
                    p.horn_key = 1;
                    break;
                case SDL_SCANCODE_L:
                    p.lights_key = 1;
                    break;
                case SDL_SCANCODE_T:
                    p.toggle_key = 1;
                    break;
                case SDL_SCANCODE_U:
                    p.unflip_key = 1;
                    break;
                // B switches a gun's fire mode, as its readout says; M, taken first by the map
                // while playing, stays the vehicles' mode key.
                case SDL_SCANCODE_B:
                case SDL_SCANCODE_M:
                    p.mode_key = 1;
                    break;
                case SDL_SCANCODE_X:
                    p.special_key = 1;
                    break;
                case SDL_SCANCODE_P:
                    p.throw_key = 1;
                    break;
                // The five struggle keys of quicksand.
                case SDL_SCANCODE_UP:
                    p.struggle_key = 0;
                    break;
                case SDL_SCANCODE_DOWN:
                    p.struggle_key = 1;
                    break;
                case SDL_SCANCODE_LEFT:
                    p.struggle_key = 2;
                    break;
                case SDL_SCANCODE_RIGHT:
                    p.struggle_key = 3;
                    break;
                case SDL_SCANCODE_SPACE:
                    p.struggle_key = 4;
                    if (play.last_space_ms && event.key.timestamp - *play.last_space_ms <= kDoubleSpaceMs) {
                        p.fly_key = 1;
                        play.last_space_ms.reset();  // a third press starts a new pair
                    } else {
                        play.last_space_ms = event.key.timestamp;
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

HeldState sdl_held_state() {
    HeldState held;
    held.keys = SDL_GetKeyboardState(&held.key_count);
    held.buttons = SDL_GetMouseState(nullptr, nullptr);
    return held;
}

game::FrameInput frame_input(PlayInput& play, bool control, const HeldState& held) {
    game::FrameInput input = play.pressed;
    input.look = {play.mouse_dx, play.mouse_dy};
    const std::uint16_t went_down = play.went_down;
    const std::optional<Uint32> last_space = play.last_space_ms;
    play = PlayInput{};
    play.last_space_ms = last_space;  // a double press may span frames
    if (!control) return game::FrameInput{};
    std::array<std::uint8_t, static_cast<std::size_t>(HeldControl::Count)> on{};
    for (const auto& [control_key, code] : kHeldKeys) {
        const bool now = held.keys && static_cast<int>(code) < held.key_count && held.keys[code];
        on[static_cast<std::size_t>(control_key)] = now || (went_down & bit(control_key)) ? 1 : 0;
    }
    auto button = [&](HeldControl c, int sdl_button) -> std::uint8_t {
        return (held.buttons & SDL_BUTTON(sdl_button)) || (went_down & bit(c)) ? 1 : 0;
    };
    on[static_cast<std::size_t>(HeldControl::Attack)] = button(HeldControl::Attack, SDL_BUTTON_LEFT);
    on[static_cast<std::size_t>(HeldControl::Use)] = button(HeldControl::Use, SDL_BUTTON_RIGHT);
    auto is = [&](HeldControl c) { return on[static_cast<std::size_t>(c)]; };
    input.move = {static_cast<float>(is(HeldControl::Right)) - static_cast<float>(is(HeldControl::Left)),
                  static_cast<float>(is(HeldControl::Forward)) - static_cast<float>(is(HeldControl::Back))};
    input.thrust_key = is(HeldControl::Thrust);
    input.sprint_key = is(HeldControl::Sprint);
    input.chute_key = is(HeldControl::Chute);
    input.attack_held = is(HeldControl::Attack);
    input.use_held = is(HeldControl::Use);
    input.mine_held = input.attack_held;
    return input;
}

game::FrameInput take_frame_input(PlayInput& play, bool control) {
    return frame_input(play, control, sdl_held_state());
}

void handle_input_event(App& app, const SDL_Event& event) {
    note_game_event(app, event);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            turn_free_camera(app, static_cast<float>(event.motion.xrel),
                             static_cast<float>(event.motion.yrel));
            break;
        // Escape frees the cursor from the game (or the free camera) and takes it back.
        case SDL_KEYDOWN:
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !event.key.repeat && app.world) {
                app.ui.menu_open = !app.ui.menu_open;
                update_cursor_grab(app);
            }
            if (!event.key.repeat) handle_debug_key(app, event.key.keysym.scancode);
            break;
        default:
            break;
    }
}

}  // namespace mf::app
