#pragma once
// The audio scene: checks the sound bank and drives fresh mixers offline through fixed scenarios
// (the death score, positioned sounds, bus mutes, the underwater filter, an ambience bed with
// effects), writing "death-score.wav" and "audio-mix.wav" and returning the measurements.
#include <array>
#include <filesystem>
#include <span>
#include <vector>

#include "audio/bank.h"
#include "audio/mixer.h"
#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

using StereoFrames = std::vector<std::array<float, 2>>;

// n frames rendered in blocks of at most 256 at 48000 Hz.
StereoFrames render_frames(audio::Mixer& mixer, size_t n);
std::array<double, 2> channel_rms(const StereoFrames& frames);
// RIFF/WAVE PCM16 stereo at 48000 Hz.
Result<void> write_probe_wav(const std::filesystem::path& path, const StereoFrames& frames);

// The scene over a given bank (the embedded one in the probe run).
Result<base::json::Value> run_audio_probe(const std::filesystem::path& out_dir, const audio::SharedBank& bank);
Result<base::json::Value> run_audio_probe(const std::filesystem::path& out_dir);

}  // namespace mf::probe
