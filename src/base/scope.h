#pragma once
// Runs a callable when the scope ends, whichever way it is left: the settings a scene changed are
// put back on every early return as on the last line.
#include <utility>

namespace mf::base {

template <class F>
class OnExit {
public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    ~OnExit() { f_(); }

private:
    F f_;
};

}  // namespace mf::base
