#pragma once
// The device side of the mixer: the data callback that renders blocks and converts them into the
// device's channel layout and sample format.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/mixer.h"
#include "platform/audio_output.h"

namespace mf::audio {

// One rendered value x (nominally −1..1) as the device's sample.
int8_t to_i8(float x);
int16_t to_i16(float x);
int32_t to_i32(float x);
int64_t to_i64(float x);
uint8_t to_u8(float x);
uint16_t to_u16(float x);
uint32_t to_u32(float x);
uint64_t to_u64(float x);

// The data callback for a buffer of `format`: polls the shared state, renders blocks of at most
// 256 frames and converts them, then publishes the counters. `bytes` need not hold whole frames.
void audio_output_callback(Mixer& mixer, platform::SampleFormat format, void* buffer, size_t bytes);

// The same for a typed buffer; one instance per sample type.
template <class T>
void audio_output_callback(Mixer& mixer, std::span<T> buffer);

}  // namespace mf::audio
