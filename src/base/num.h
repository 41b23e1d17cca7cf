#pragma once
// Number helpers whose results must not depend on the machine: saturating float to integer
// conversion (NaN gives 0) and floor division and modulo, the clamp to [0, 1] and the clamped smooth
// step, the total order of floats, and the circle constants.
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numbers>

namespace mf::base {

// π and its common multiples, spelled once. Each is the float (or double) nearest its value, so
// generation that used the literals before reads the same bits.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = 0.5f * kPi;
inline constexpr float kQuarterPi = 0.25f * kPi;
inline constexpr float kRadiansPerDegree = kPi / 180.0f;
// Degrees in a radian as the readouts and the daylight table write it: one ulp above 180 / kPi in
// float, so it keeps its own literal.
inline constexpr float kDegreesPerRadian = 57.29578f;
inline constexpr double kPi64 = std::numbers::pi;
inline constexpr double kTwoPi64 = 2.0 * kPi64;
static_assert(kPi == 3.14159265f && kTwoPi == 6.2831855f && kHalfPi == 1.5707964f);
static_assert(kQuarterPi == 0.7853982f && kRadiansPerDegree == 0.017453292f);
static_assert(kPi64 == 3.14159265358979323846 && kTwoPi64 == 6.283185307179586);

// Converts with saturation at the target's range; NaN gives 0. Truncates toward zero.
template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F v) {
    if (v != v) return 0;
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    // The maximum rounds up to 2^bits when F cannot hold it exactly, so `v >= hi` catches every
    // value the cast could not represent.
    constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// floor(v) converted with saturation.
template <std::integral I, std::floating_point F>
inline I floor_to(F v) {
    return saturating_cast<I>(std::floor(v));
}

// Division rounding toward negative infinity; b must be positive or negative, never 0.
template <std::signed_integral I>
constexpr I floor_div(I a, I b) {
    I q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The remainder whose sign follows b (0 <= r < b for positive b).
template <std::signed_integral I>
constexpr I floor_mod(I a, I b) {
    I r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// t clamped to [0, 1], as std::clamp does it: NaN passes through, -0 stays -0.
constexpr float clamp01(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// t²(3 − 2t) with t clamped to [0, 1].
constexpr float smooth01(float t) {
    t = clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

// A float's place in the IEEE 754 total order as a signed key: -NaN < -inf < -0 < +0 < +inf < +NaN.
constexpr int32_t total_order_key(float v) {
    const auto bits = std::bit_cast<int32_t>(v);
    return bits < 0 ? bits ^ 0x7fffffff : bits;
}

}  // namespace mf::base
