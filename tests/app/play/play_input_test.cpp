// The frame's input record from the window's events: taps shorter than a frame still count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "app/play/play.h"

namespace mf::app {
namespace {

SDL_Event key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

SDL_Event button(Uint32 type, Uint8 which) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    return e;
}

// Nothing held at frame time: what the record shows comes from the events alone.
struct Frame {
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    Uint32 buttons = 0;
    HeldState held() const { return {keys.data(), static_cast<int>(keys.size()), buttons}; }
};

// Space twice within 300 ms toggles flight, once per pair, even when the frame ends between the
// two presses; F toggles it too.
TEST(PlayInput, SpaceTwiceTogglesFlight) {
    struct Case {
        const char* name;
        std::vector<Uint32> presses;  // Space presses, in SDL's milliseconds
        bool frame_between;           // a frame is taken after each press
        std::vector<int> flies;       // the presses after which the frame toggles flight
    };
    const Case cases[] = {
        {"one press", {1000}, false, {}},
        {"two at 300 ms", {1000, 1300}, false, {1}},
        {"two at 301 ms", {1000, 1301}, false, {}},
        {"two across frames", {1000, 1200}, true, {1}},
        {"three quick", {1000, 1100, 1200}, true, {1}},
        {"four quick", {1000, 1100, 1200, 1300}, true, {1, 3}},
        {"late then quick", {1000, 1400, 1500}, true, {2}},
    };
    const Frame nothing_held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayInput play;
        std::vector<int> flies;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            SDL_Event e = key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
            e.key.timestamp = c.presses[i];
            note_play_event(play, e, 0);
            if (c.frame_between || i + 1 == c.presses.size()) {
                if (frame_input(play, true, nothing_held.held()).fly_key)
                    flies.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(flies, c.flies);
    }
    PlayInput play;
    note_play_event(play, key(SDL_KEYDOWN, SDL_SCANCODE_F), 0);
    EXPECT_EQ(frame_input(play, true, Frame{}.held()).fly_key, 1);
}

TEST(PlayInput, APressAndReleaseWithinOneFrameCountsForThatFrameOnly) {
    struct Case {
        const char* name;
        SDL_Event down;
        SDL_Event up;
        float strafe, forward;
        std::uint8_t thrust, sprint, chute, attack, use;
    };
    const Case cases[] = {
        {"W", key(SDL_KEYDOWN, SDL_SCANCODE_W), key(SDL_KEYUP, SDL_SCANCODE_W), 0, 1, 0, 0, 0, 0, 0},
        {"S", key(SDL_KEYDOWN, SDL_SCANCODE_S), key(SDL_KEYUP, SDL_SCANCODE_S), 0, -1, 0, 0, 0, 0, 0},
        {"A", key(SDL_KEYDOWN, SDL_SCANCODE_A), key(SDL_KEYUP, SDL_SCANCODE_A), -1, 0, 0, 0, 0, 0, 0},
        {"D", key(SDL_KEYDOWN, SDL_SCANCODE_D), key(SDL_KEYUP, SDL_SCANCODE_D), 1, 0, 0, 0, 0, 0, 0},
        {"Space", key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), key(SDL_KEYUP, SDL_SCANCODE_SPACE), 0, 0, 1, 0, 0, 0,
         0},
        // Shift sprints (and steps out of a boat, leaves a helm or a rocket); Ctrl crouches and
        // sinks (and opens a rocket's parachute), as the Controls tab says.
        {"Shift", key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), key(SDL_KEYUP, SDL_SCANCODE_LSHIFT), 0, 0, 0, 1, 0,
         0, 0},
        {"Ctrl", key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL), key(SDL_KEYUP, SDL_SCANCODE_LCTRL), 0, 0, 0, 0, 1, 0,
         0},
        {"left button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), 0, 0, 0, 0, 0, 1, 0},
        {"right button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), 0, 0, 0, 0, 0, 0, 1},
    };
    const Frame nothing_held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayInput play;
        note_play_event(play, c.down, 0);
        note_play_event(play, c.up, 0);
        const game::FrameInput in = frame_input(play, true, nothing_held.held());
        EXPECT_EQ(in.move[0], c.strafe);
        EXPECT_EQ(in.move[1], c.forward);
        EXPECT_EQ(in.thrust_key, c.thrust);
        EXPECT_EQ(in.sprint_key, c.sprint);
        EXPECT_EQ(in.chute_key, c.chute);
        EXPECT_EQ(in.attack_held, c.attack);
        EXPECT_EQ(in.mine_held, c.attack);
        EXPECT_EQ(in.use_held, c.use);
        // The tap is spent: the next frame, with nothing held, is still.
        const game::FrameInput next = frame_input(play, true, nothing_held.held());
        EXPECT_EQ(next.move[0], 0.0f);
        EXPECT_EQ(next.move[1], 0.0f);
        EXPECT_EQ(next.thrust_key + next.sprint_key + next.chute_key + next.attack_held + next.use_held, 0);
    }
}

TEST(PlayInput, HeldKeysOneShotKeysAndMenus) {
    PlayInput play;
    Frame frame;
    frame.keys[SDL_SCANCODE_W] = 1;  // held from an earlier frame: no event this frame
    note_play_event(play, key(SDL_KEYDOWN, SDL_SCANCODE_Q), 0);
    note_play_event(play, key(SDL_KEYUP, SDL_SCANCODE_Q), 0);
    note_play_event(play, key(SDL_KEYDOWN, SDL_SCANCODE_3), 0);
    game::FrameInput in = frame_input(play, true, frame.held());
    EXPECT_EQ(in.move[1], 1.0f);
    EXPECT_EQ(in.place_key, 1);
    EXPECT_EQ(in.special_key, 1) << "Q is the heavy strike too";
    EXPECT_EQ(in.select.kind, 1u);
    EXPECT_EQ(in.select.index, 2u);
    in = frame_input(play, true, frame.held());
    EXPECT_EQ(in.place_key, 0) << "a one-shot key acts in one frame";
    EXPECT_EQ(in.special_key, 0);
    // Under a menu nothing reaches the game, and a tap made meanwhile does not wait for the return.
    note_play_event(play, key(SDL_KEYDOWN, SDL_SCANCODE_D), 0);
    in = frame_input(play, false, frame.held());
    EXPECT_EQ(in.move[1], 0.0f);
    frame.keys[SDL_SCANCODE_W] = 0;
    in = frame_input(play, true, frame.held());
    EXPECT_EQ(in.move[0], 0.0f);
    EXPECT_EQ(in.move[1], 0.0f);
}

// Each one-shot key and button sets its own bytes of the record, at 1 (the struggle keys at their
// index), and nothing else; the wheel selects the neighbouring slot, round the nine.
TEST(PlayInput, EachKeySetsItsOwnBytesAndTheWheelStepsToANeighbour) {
    using Byte = std::uint8_t game::FrameInput::*;
    using game::FrameInput;
    const Byte one_shot[] = {&FrameInput::attack_key, &FrameInput::special_key, &FrameInput::place_key,
                             &FrameInput::use_key,    &FrameInput::craft_key,   &FrameInput::camera_key,
                             &FrameInput::fly_key,    &FrameInput::respawn_key, &FrameInput::pick_key,
                             &FrameInput::swing_key,  &FrameInput::throw_key,   &FrameInput::unflip_key,
                             &FrameInput::mode_key,   &FrameInput::enter_key,   &FrameInput::drive_key,
                             &FrameInput::horn_key,   &FrameInput::lights_key,  &FrameInput::toggle_key};
    struct Case {
        const char* name;
        SDL_Event event;
        std::vector<Byte> set;  // these at 1, every other one-shot byte at 0
        std::uint8_t struggle;  // 255: none
    };
    const Case cases[] = {
        {"F5", key(SDL_KEYDOWN, SDL_SCANCODE_F5), {&FrameInput::camera_key}, 255},
        {"F", key(SDL_KEYDOWN, SDL_SCANCODE_F), {&FrameInput::fly_key}, 255},
        {"Return",
         key(SDL_KEYDOWN, SDL_SCANCODE_RETURN),
         {&FrameInput::respawn_key, &FrameInput::enter_key},
         255},
        {"Q", key(SDL_KEYDOWN, SDL_SCANCODE_Q), {&FrameInput::place_key, &FrameInput::special_key}, 255},
        {"C", key(SDL_KEYDOWN, SDL_SCANCODE_C), {&FrameInput::craft_key}, 255},
        {"R", key(SDL_KEYDOWN, SDL_SCANCODE_R), {&FrameInput::swing_key}, 255},
        {"G", key(SDL_KEYDOWN, SDL_SCANCODE_G), {&FrameInput::drive_key}, 255},
        {"H", key(SDL_KEYDOWN, SDL_SCANCODE_H), {&FrameInput::horn_key}, 255},
        {"L", key(SDL_KEYDOWN, SDL_SCANCODE_L), {&FrameInput::lights_key}, 255},
        {"T", key(SDL_KEYDOWN, SDL_SCANCODE_T), {&FrameInput::toggle_key}, 255},
        {"U", key(SDL_KEYDOWN, SDL_SCANCODE_U), {&FrameInput::unflip_key}, 255},
        {"B", key(SDL_KEYDOWN, SDL_SCANCODE_B), {&FrameInput::mode_key}, 255},
        {"M", key(SDL_KEYDOWN, SDL_SCANCODE_M), {&FrameInput::mode_key}, 255},
        {"X", key(SDL_KEYDOWN, SDL_SCANCODE_X), {&FrameInput::special_key}, 255},
        {"P", key(SDL_KEYDOWN, SDL_SCANCODE_P), {&FrameInput::throw_key}, 255},
        {"Up", key(SDL_KEYDOWN, SDL_SCANCODE_UP), {}, 0},
        {"Down", key(SDL_KEYDOWN, SDL_SCANCODE_DOWN), {}, 1},
        {"Left", key(SDL_KEYDOWN, SDL_SCANCODE_LEFT), {}, 2},
        {"Right", key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT), {}, 3},
        {"Space", key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), {}, 4},
        {"Z, no key of the game", key(SDL_KEYDOWN, SDL_SCANCODE_Z), {}, 255},
        {"left button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), {&FrameInput::attack_key}, 255},
        // The use button gets into a vehicle only when the game finds one under the aim.
        {"right button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), {&FrameInput::use_key}, 255},
        {"middle button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), {&FrameInput::pick_key}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayInput play;
        note_play_event(play, c.event, 0);
        const FrameInput in = frame_input(play, true, Frame{}.held());
        for (const Byte b : one_shot) {
            const bool want = std::find(c.set.begin(), c.set.end(), b) != c.set.end();
            EXPECT_EQ(in.*b, want ? 1 : 0) << "byte " << (&b - one_shot);
        }
        EXPECT_EQ(in.struggle_key, c.struggle);
        EXPECT_EQ(in.select.kind, 0u);
    }
    // A key held down repeats without pressing again.
    PlayInput held;
    SDL_Event repeat = key(SDL_KEYDOWN, SDL_SCANCODE_H);
    repeat.key.repeat = 1;
    note_play_event(held, repeat, 0);
    EXPECT_EQ(frame_input(held, true, Frame{}.held()).horn_key, 0);

    struct Wheel {
        Sint32 y;
        std::uint64_t selected;
        std::uint32_t kind;
        std::uint64_t index;
    };
    const Wheel wheels[] = {{-1, 0, 1, 1}, {-1, 8, 1, 0}, {-3, 4, 1, 5}, {1, 0, 1, 8},
                            {1, 5, 1, 4},  {2, 8, 1, 7},  {0, 4, 0, 0}};
    for (const Wheel& w : wheels) {
        SCOPED_TRACE(testing::Message() << "wheel " << w.y << " from slot " << w.selected);
        PlayInput play;
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = w.y;
        note_play_event(play, e, w.selected);
        const FrameInput in = frame_input(play, true, Frame{}.held());
        EXPECT_EQ(in.select.kind, w.kind);
        EXPECT_EQ(in.select.index, w.index);
    }
}

// A key past the end of the keyboard state the system reports is not read as held.
TEST(PlayInput, OnlyTheReportedKeyboardStateIsRead) {
    Frame frame;
    frame.keys[SDL_SCANCODE_W] = 1;
    for (const int count : {int{SDL_SCANCODE_W}, SDL_SCANCODE_W + 1}) {
        SCOPED_TRACE(count);
        PlayInput play;
        const HeldState held{frame.keys.data(), count, 0};
        EXPECT_EQ(frame_input(play, true, held).move[1], count > SDL_SCANCODE_W ? 1.0f : 0.0f);
    }
    PlayInput play;
    EXPECT_EQ(frame_input(play, true, HeldState{}).move[1], 0.0f) << "no keyboard state at all";
}

}  // namespace
}  // namespace mf::app
