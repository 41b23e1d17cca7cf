#pragma once
// How a system takes the notices it hears (game/core/events.h), from its own folder: a list of
// handlers, each a function on the system's state and one kind of notice. The tick hands each
// notice to every system that takes its kind, in the order of the table of systems
// (game/game_states.h), each system's handlers in its list's order. A system lists its handlers as
// `extern constexpr std::span<const NoticeHandler> <system>_notices = kNoticeList<take_a, take_b>`,
// the name its line of the table gives (`no_notices` for a system that takes none).
#include <span>

#include "game/core/core_fwd.h"
#include "game/core/stage.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct PlayerDefence;

// What a handler reaches besides its own system's state.
struct NoticeContext {
    Player& player;
    Events& events;
    const world::World& world;
    PlayerDefence& defence;       // the player's hurt, which reaches the shield and a rowed boat too
    bool chunks_pending = false;  // the game waits for the world's chunks round the player
};

// The kind of a notice, told apart by address; the steps a notice carries (a vehicles' step's
// bursts and blows) are kinds of their own.
template <class Kind>
inline constexpr char kNoticeKind = 0;

struct NoticeHandler {
    const void* kind = nullptr;  // the kind of notice `take` handles
    void (*take)(void* state, const void* notice, NoticeContext& context) = nullptr;
    const void* works_on = &kStateKind<void>;  // the kind of state `take` takes
};

namespace notice_detail {
template <class Take>
struct TakeOf;
template <class State, class Kind>
struct TakeOf<void (*)(State&, const Kind&, NoticeContext&)> {
    using Works = State;
    using Of = Kind;
    template <auto Take>
    static void run(void* state, const void* notice, NoticeContext& context) {
        Take(*static_cast<State*>(state), *static_cast<const Kind*>(notice), context);
    }
};
template <class State, class Kind>
struct TakeOf<void (*)(State&, const Kind&)> {
    using Works = State;
    using Of = Kind;
    template <auto Take>
    static void run(void* state, const void* notice, NoticeContext&) {
        Take(*static_cast<State*>(state), *static_cast<const Kind*>(notice));
    }
};
}  // namespace notice_detail

// A handler `void take(State&, const Notice&)`, or with the context as a third argument.
template <auto Take>
constexpr NoticeHandler takes() {
    using Of = notice_detail::TakeOf<decltype(Take)>;
    return {&kNoticeKind<typename Of::Of>, &Of::template run<Take>, &kStateKind<typename Of::Works>};
}

// The handlers `Takes`, in their order.
template <auto... Takes>
inline constexpr NoticeHandler kNoticeList[sizeof...(Takes)] = {takes<Takes>()...};

}  // namespace mf::game
