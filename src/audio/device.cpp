#include "audio/device.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/panic.h"

namespace mf::audio {
namespace {

// x × scale converted with saturation; NaN gives 0.
template <class I>
I saturate(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

template <class T>
T convert(float x) {
    if constexpr (std::is_same_v<T, float>) return x;
    else if constexpr (std::is_same_v<T, double>) return static_cast<double>(x);
    else if constexpr (std::is_same_v<T, int8_t>) return to_i8(x);
    else if constexpr (std::is_same_v<T, int16_t>) return to_i16(x);
    else if constexpr (std::is_same_v<T, int32_t>) return to_i32(x);
    else if constexpr (std::is_same_v<T, int64_t>) return to_i64(x);
    else if constexpr (std::is_same_v<T, uint8_t>) return to_u8(x);
    else if constexpr (std::is_same_v<T, uint16_t>) return to_u16(x);
    else if constexpr (std::is_same_v<T, uint32_t>) return to_u32(x);
    else return to_u64(x);
}

// Silence: 0, or the midpoint for unsigned formats.
template <class T>
T silence() {
    if constexpr (std::is_unsigned_v<T>) return static_cast<T>(T(1) << (sizeof(T) * 8 - 1));
    else return T(0);
}

template <class T>
void dispatch(Mixer& m, void* buffer, size_t bytes) {
    audio_output_callback(m, std::span<T>(static_cast<T*>(buffer), bytes / sizeof(T)));
}

}  // namespace

int8_t to_i8(float x) {
    if (std::isnan(x)) return 0;
    return static_cast<int8_t>(std::clamp(x * 128.0f, -128.0f, 127.0f));
}
int16_t to_i16(float x) {
    if (std::isnan(x)) return 0;
    return static_cast<int16_t>(std::clamp(x * 32768.0f, -32768.0f, 32767.0f));
}
int32_t to_i32(float x) {
    return saturate<int32_t>(static_cast<double>(x) * 0x1p31);
}
int64_t to_i64(float x) {
    return saturate<int64_t>(static_cast<double>(x) * 0x1p63);
}
uint8_t to_u8(float x) {
    return static_cast<uint8_t>(to_i8(x) + 128);
}
uint16_t to_u16(float x) {
    return static_cast<uint16_t>(to_i16(x) + 32768);
}
uint32_t to_u32(float x) {
    return static_cast<uint32_t>(to_i32(x)) + 0x80000000u;
}
uint64_t to_u64(float x) {
    return static_cast<uint64_t>(to_i64(x)) + 0x8000000000000000ull;
}

template <class T>
void audio_output_callback(Mixer& m, std::span<T> buf) {
    poll_shared_state(m);
    const size_t C = m.channels;
    if (C == 0) return;  // refused before a stream is made
    size_t at = 0;
    while (at < buf.size()) {
        const size_t chunk = std::min(C * kBlockFrames, buf.size() - at);
        const size_t frames = chunk / C;
        render_block(m, m.render, frames, m.sample_rate);
        for (size_t f = 0; f < frames; ++f) {
            const float l = m.render[f * 2], r = m.render[f * 2 + 1];
            T* out = buf.data() + at + f * C;
            if (C == 1) {
                out[0] = convert<T>((l + r) * 0.5f);
                continue;
            }
            out[0] = convert<T>(l);
            out[1] = convert<T>(r);
            for (size_t c = 2; c < C; ++c)
                out[c] = silence<T>();
        }
        at += chunk;
    }
    if (!m.shared) return;
    AudioShared& s = *m.shared;
    s.frames.fetch_add(buf.size() / C, std::memory_order_relaxed);
    s.voices.store(m.voices.size(), std::memory_order_relaxed);
    s.effects_started.store(m.effects_started, std::memory_order_relaxed);
    s.death_scores_started.store(m.death_scores_started, std::memory_order_relaxed);
    s.missing.store(m.missing, std::memory_order_relaxed);
    const bool score = std::any_of(m.voices.begin(), m.voices.end(), [](const Voice& v) { return v.music && !v.looping; });
    s.death_score_playing.store(score, std::memory_order_relaxed);
}

template void audio_output_callback<int8_t>(Mixer&, std::span<int8_t>);
template void audio_output_callback<int16_t>(Mixer&, std::span<int16_t>);
template void audio_output_callback<int32_t>(Mixer&, std::span<int32_t>);
template void audio_output_callback<int64_t>(Mixer&, std::span<int64_t>);
template void audio_output_callback<uint8_t>(Mixer&, std::span<uint8_t>);
template void audio_output_callback<uint16_t>(Mixer&, std::span<uint16_t>);
template void audio_output_callback<uint32_t>(Mixer&, std::span<uint32_t>);
template void audio_output_callback<uint64_t>(Mixer&, std::span<uint64_t>);
template void audio_output_callback<float>(Mixer&, std::span<float>);
template void audio_output_callback<double>(Mixer&, std::span<double>);

void audio_output_callback(Mixer& m, platform::SampleFormat format, void* buffer, size_t bytes) {
    using F = platform::SampleFormat;
    switch (format) {
        case F::I8: return dispatch<int8_t>(m, buffer, bytes);
        case F::I16: return dispatch<int16_t>(m, buffer, bytes);
        case F::I32: return dispatch<int32_t>(m, buffer, bytes);
        case F::I64: return dispatch<int64_t>(m, buffer, bytes);
        case F::U8: return dispatch<uint8_t>(m, buffer, bytes);
        case F::U16: return dispatch<uint16_t>(m, buffer, bytes);
        case F::U32: return dispatch<uint32_t>(m, buffer, bytes);
        case F::U64: return dispatch<uint64_t>(m, buffer, bytes);
        case F::F32: return dispatch<float>(m, buffer, bytes);
        case F::F64: return dispatch<double>(m, buffer, bytes);
    }
    panic("audio callback for an unknown sample format");
}

}  // namespace mf::audio
