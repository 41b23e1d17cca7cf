#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/bank.h"
#include "audio/device.h"
#include "audio/mixer.h"
#include "base/num.h"

namespace mf::audio {
namespace {

SharedBank one_row(std::string name, std::vector<float> samples, uint32_t rate = 32000) {
    auto bank = std::make_shared<SoundBank>();
    const uint64_t frames = samples.size();
    bank->rows.push_back({std::move(name), std::move(samples), frames, 1, rate});
    return bank;
}

Mixer mixer_with(SharedBank bank, Voice v) {
    Mixer m = new_mixer(std::move(bank), nullptr);
    m.sample_rate = 48000;
    m.voices.push_back(v);
    return m;
}

std::vector<float> render(Mixer& m, size_t frames) {
    std::vector<float> out(frames * 2);
    render_block(m, out, frames, 48000);
    return out;
}

// A PCM16 WAV at 32 kHz holding `values` (interleaved when stereo).
std::vector<std::byte> wav_of(const std::vector<int16_t>& values, uint16_t channels) {
    std::vector<std::byte> wav;
    auto put = [&](uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b)
            wav.push_back(std::byte((v >> (8 * b)) & 0xFF));
    };
    auto tag = [&](const char* t) {
        for (int b = 0; b < 4; ++b)
            wav.push_back(std::byte(t[b]));
    };
    const uint32_t data = uint32_t(values.size() * 2);
    tag("RIFF"), put(36 + data, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(channels, 2);
    put(32000, 4), put(32000 * 2 * channels, 4), put(2 * channels, 2), put(16, 2), tag("data"), put(data, 4);
    for (const int16_t v : values)
        put(uint16_t(v), 2);
    return wav;
}

// The game's bank keeps 16-bit values: a voice over such a row renders the same bits as over the
// float row read_wav gives for the same WAV, mono and stereo, pitched between source frames.
// A pitched voice renders the bank's kept row exactly as the same sound's float row.
void expect_renders_alike(const BankRow& kept, const BankRow& plain, float pitch) {
    Voice v;
    v.target = 1.0f;
    v.pitch = pitch;
    Mixer a = mixer_with(std::make_shared<SoundBank>(SoundBank{{kept}}), v);
    Mixer b = mixer_with(std::make_shared<SoundBank>(SoundBank{{plain}}), v);
    const std::vector<float> from_kept = render(a, 2048), from_float = render(b, 2048);
    EXPECT_NE(from_kept[2 * 100], 0.0f);
    EXPECT_EQ(from_kept, from_float);
}

TEST(RenderBlock, SixteenBitRowsRenderAsTheirFloatRows) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(channels);
        std::vector<int16_t> values;
        for (int i = 0; i < 4000; ++i)
            values.push_back(int16_t((i * 7919) % 65536 - 32768));
        values.push_back(-32768);
        values.push_back(32767);
        const std::vector<std::byte> wav = wav_of(values, channels);
        const SoundEntry table[] = {{"tone", wav}};
        auto game = load_sound_bank(table);
        ASSERT_TRUE(game) << game.error().chain();
        const BankRow& kept = game->rows.at(0);
        EXPECT_TRUE(kept.samples.empty());
        EXPECT_EQ(kept.pcm, values);
        auto plain = read_wav("tone", wav);
        ASSERT_TRUE(plain);
        EXPECT_EQ(kept.frames, plain->frames);
        EXPECT_EQ(kept.channels, channels);

        expect_renders_alike(kept, *plain, 1.37f);
    }
}

// A row whose 16-bit values are all multiples of 256 keeps only their high bytes, and renders the
// same bits as its float row; one value with a low bit set keeps the whole row at 16 bits.
TEST(RenderBlock, RowsWithoutLowBitsKeepTheirHighBytesAndRenderAsTheirFloatRows) {
    struct Case {
        uint16_t channels;
        int16_t first, last;  // the row's first and last values
        bool high_bytes;
    };
    for (const Case c : {Case{1, 0, 32512, true}, Case{2, 256, -32768, true}, Case{1, 0, 256 + 1, false},
                         Case{2, 0, -32768 + 128, false}, Case{1, 1, 256, false}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, first " << c.first << ", last " << c.last);
        std::vector<int16_t> values{c.first};
        for (int i = 1; i < 3001; ++i)
            values.push_back(int16_t(((i * 97) % 256 - 128) * 256));
        values.push_back(c.last);
        const std::vector<std::byte> wav = wav_of(values, c.channels);
        const SoundEntry table[] = {{"step", wav}};
        auto game = load_sound_bank(table);
        ASSERT_TRUE(game) << game.error().chain();
        const BankRow& kept = game->rows.at(0);
        auto plain = read_wav("step", wav);
        ASSERT_TRUE(plain);
        EXPECT_TRUE(kept.samples.empty());
        if (c.high_bytes) {
            EXPECT_TRUE(kept.pcm.empty());
            ASSERT_EQ(kept.pcm8.size(), values.size());
            for (size_t k = 0; k < values.size(); ++k)
                ASSERT_EQ(kept.pcm8[k] * 256, values[k]) << k;
        } else {
            EXPECT_TRUE(kept.pcm8.empty());
            EXPECT_EQ(kept.pcm, values);
        }
        EXPECT_EQ(kept.frames, plain->frames);

        expect_renders_alike(kept, *plain, 0.71f);
    }
}

TEST(RenderBlock, PitchResamplesAndTheOneShotEndsFadedAndRetires) {
    Voice v;
    v.target = 1.0f;
    Mixer m = mixer_with(one_row("tick", std::vector<float>(100, 0.5f)), v);
    const std::vector<float> out = render(m, 256);
    EXPECT_NE(out[2 * 140], 0.0f);
    EXPECT_EQ(out[2 * 150], 0.0f);  // 100 source frames at 32 kHz last 150 output frames at 48 kHz
    EXPECT_GT(std::fabs(out[2 * 120]), std::fabs(out[2 * 149]));  // the last 3 ms fade
    EXPECT_TRUE(m.voices.empty());
}

// Between two source frames a voice reads the straight line through them, up to the row's last
// frame, in each channel: a ramp rendered beside a row of ones under the same voice reads back as
// the ramp at each output frame's source position (32 kHz read at 48 kHz: two thirds of a frame
// per frame); a stereo row's right channel falls where its left rises.
TEST(RenderBlock, AVoiceReadsTheLineBetweenSourceFramesUpToTheLast) {
    constexpr size_t kFrames = 3000;
    for (const uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        std::vector<float> ramp, ones(kFrames * channels, 1.0f);
        for (size_t k = 0; k < kFrames; ++k) {
            ramp.push_back(float(k) / float(kFrames));
            if (channels == 2) ramp.push_back(1.0f - float(k) / float(kFrames));
        }
        auto bank_of = [&](std::vector<float> samples) {
            auto bank = std::make_shared<SoundBank>();
            bank->rows.push_back({"ramp", std::move(samples), kFrames, channels, 32000});
            return bank;
        };
        Voice v;
        v.target = 1.0f;
        Mixer a = mixer_with(bank_of(ramp), v);
        Mixer b = mixer_with(bank_of(ones), v);
        const std::vector<float> read = render(a, 4600), gain = render(b, 4600);
        for (const size_t n : {301u, 302u, 601u, 2999u, 4496u, 4498u}) {
            SCOPED_TRACE(n);
            const double along = double(n) * 32000.0 / 48000.0 / double(kFrames);
            ASSERT_GT(std::fabs(gain[2 * n]), 1e-4f);
            ASSERT_GT(std::fabs(gain[2 * n + 1]), 1e-4f);
            EXPECT_NEAR(read[2 * n] / gain[2 * n], along, 2e-6);
            EXPECT_NEAR(read[2 * n + 1] / gain[2 * n + 1], channels == 2 ? 1.0 - along : along, 2e-6);
        }
    }
}

TEST(RenderBlock, PanGoalsAndGlideTimeConstants) {
    struct Case {
        const char* what;
        bool looping, positioned, fading_out;
        float tau;
    };
    const Case cases[] = {
        {"one-shot rises", false, false, false, 0.006f},
        {"loop rises", true, false, false, 0.48f},
        {"loop falls", true, false, true, 0.36f},
    };
    for (const Case& c : cases) {
        Voice v;
        v.looping = c.looping;
        v.target = c.fading_out ? 0.0f : 1.0f;
        if (c.fading_out) v.gain_l = v.gain_r = 0.5f;
        Mixer m = mixer_with(one_row("amb_x", std::vector<float>(64000, 0.25f)), v);
        render(m, 100);
        const float goal = c.fading_out ? 0.0f : 0.70710677f;
        const float start = c.fading_out ? 0.5f : 0.0f;
        const float k = std::exp(-(100.0f / 48000.0f) / c.tau);
        EXPECT_NEAR(m.voices.at(0).gain_l, start + (1.0f - k) * (goal - start), 1e-5f) << c.what;
    }
    // Straight to the listener's right: pan 0.94.
    Voice right;
    right.kind = 1;
    right.position[0] = 5.0f;
    Mixer m = mixer_with(one_row("x", std::vector<float>(64000, 0.25f)), right);
    for (int i = 0; i < 20; ++i)
        render(m, 256);
    const float G = cue_level(5.0f);
    EXPECT_NEAR(m.voices.at(0).gain_l, G * std::sqrt(0.06f) * 0.70710677f, 1e-4f);
    EXPECT_NEAR(m.voices.at(0).gain_r, G * std::sqrt(1.94f) * 0.70710677f, 1e-4f);
}

TEST(RenderBlock, AZeroVolumeSilencesWithinTheBlock) {
    Voice v;
    v.gain_l = v.gain_r = 0.7f;
    Mixer m = mixer_with(one_row("x", std::vector<float>(64000, 0.25f)), v);
    m.applied.effects = 0.0f;
    const std::vector<float> out = render(m, 64);
    for (float x : out)
        EXPECT_EQ(x, 0.0f);
}

TEST(RenderBlock, LoopsWrapToTheCrossfadePointWithoutAJump) {
    // A ramp: a plain wrap would jump from the top back to 0.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.6f * static_cast<float>(i) / 1000.0f;
    Voice v;
    v.looping = true;
    v.gain_l = v.gain_r = 1.0f;
    v.target = 1.41421356f;  // goal 1 per channel
    Mixer m = mixer_with(one_row("amb_ramp", ramp, 48000), v);
    std::vector<float> all;
    for (int b = 0; b < 8; ++b) {
        const std::vector<float> out = render(m, 256);
        for (size_t i = 0; i < 256; ++i)
            all.push_back(out[i * 2]);
    }
    // xf = 15 % of 1000 frames = 150: the second pass starts at 150.
    EXPECT_NEAR(m.voices.at(0).cursor, 2048.0 - 1000.0 - 850.0 + 150.0, 1e-9);
    float jump = 0.0f;
    for (size_t i = 1; i < all.size(); ++i)
        jump = std::max(jump, std::fabs(all[i] - all[i - 1]));
    EXPECT_LT(jump, 0.02f);
}

TEST(RenderBlock, UnderwaterMufflesWorldSoundsButNotInterfaceOrBed) {
    std::vector<float> hiss(48000);
    for (size_t i = 0; i < hiss.size(); ++i)
        hiss[i] = (i % 2) ? 0.5f : -0.5f;  // all high frequency
    struct Case {
        const char* name;
        uint32_t kind;
        bool looping, muffled;
    };
    const Case cases[] = {
        {"hit", 1, false, true},  {"ui_click", 1, false, false}, {"ui_click", 0, false, false},
        {"hit", 0, false, false}, {"amb_surf", 0, true, true},   {"amb_underwater", 0, true, false},
    };
    for (const Case& c : cases) {
        Voice v;
        v.kind = c.kind;
        v.looping = c.looping;
        v.gain_l = v.gain_r = 0.5f;
        Mixer m = mixer_with(one_row(c.name, hiss, 48000), v);
        m.applied.underwater = true;
        for (int i = 0; i < 20; ++i)
            render(m, 256);
        EXPECT_NEAR(m.muffle, 0.95f * (1.0f - std::exp(-(20 * 256 / 48000.0f) / 0.07f)), 1e-3f);
        const std::vector<float> out = render(m, 256);
        float peak = 0.0f;
        for (float x : out)
            peak = std::max(peak, std::fabs(x));
        EXPECT_EQ(peak < 0.1f, c.muffled) << c.name << " kind " << c.kind << " peak " << peak;
    }
}

// The crossfade is 45 ms of source, or 15 % of a shorter sound, and at least one frame: where a
// loop goes on after its end tells which.
TEST(RenderBlock, CrossfadeLengthOfLongAndTinyLoops) {
    struct Case {
        const char* what;
        size_t frames;
        size_t played;  // output frames, at 48 kHz like the source
        double cursor;
    };
    const Case cases[] = {
        // 51,200 frames played: 3,200 past the end of 48,000, from 2,160 on (45 ms).
        {"one second", 48000, 51200, 3200.0 + 2160.0},
        // 6 frames: xf = 0.9, so one frame; each pass after the first plays frames 1..5.
        {"six frames", 6, 102, 2.0},
    };
    for (const Case& c : cases) {
        Voice v;
        v.looping = true;
        v.target = 1.0f;
        Mixer m = mixer_with(one_row("amb_x", std::vector<float>(c.frames, 0.25f), 48000), v);
        for (size_t left = c.played; left > 0; left -= std::min<size_t>(left, 256))
            render(m, std::min<size_t>(left, 256));
        EXPECT_NEAR(m.voices.at(0).cursor, c.cursor, 1e-9) << c.what;
    }
}

// Under water at full muffle, a constant level runs through both low-pass stages at 1100 Hz:
// the first frames show the stages' coefficient.
TEST(RenderBlock, MuffleStagesAtTheirCutoff) {
    Voice v;
    v.looping = true;
    v.target = 1.0f;
    v.gain_l = v.gain_r = 0.70710677f;  // already at the goal: no glide
    Mixer m = mixer_with(one_row("amb_surf", std::vector<float>(48000, 0.5f), 48000), v);
    m.applied.underwater = true;
    m.muffle = 0.95f;
    const std::vector<float> out = render(m, 3);
    const float a = 1.0f - std::exp(-base::kTwoPi * 1100.0f / 48000.0f);
    float s1 = 0.0f, s2 = 0.0f;
    for (size_t i = 0; i < 3; ++i) {
        s1 += (0.5f - s1) * a;
        s2 += (s1 - s2) * a;
        EXPECT_NEAR(out[i * 2], 0.70710677f * (0.5f + (s2 - 0.5f) * 0.95f), 1e-5f) << "frame " << i;
    }
}

// A loop told to stop is kept while either gain is above 0.00012 after its block.
TEST(RenderBlock, AFadedLoopRetiresBelowItsSilentGain) {
    const float k = std::exp(-(256.0f / 48000.0f) / 0.36f);
    for (const float start : {0.0002f, 0.0001f}) {
        Voice v;
        v.looping = true;
        v.target = 0.0f;
        v.gain_l = v.gain_r = start;
        Mixer m = mixer_with(one_row("amb_x", std::vector<float>(48000, 0.25f), 48000), v);
        render(m, 256);
        EXPECT_EQ(m.voices.size(), start * k > 0.00012f ? 1u : 0u) << start;
    }
}

TEST(RenderBlock, SoftLimit) {
    Voice a, b;
    a.gain_l = a.gain_r = 1.0f;
    a.target = 1.41421356f;
    b = a;
    Mixer m = mixer_with(one_row("x", std::vector<float>(64000, 1.0f), 48000), a);
    m.voices.push_back(b);
    const std::vector<float> out = render(m, 64);
    EXPECT_NEAR(out[100], 0.84f + 1.16f / (1.16f / 0.15f + 1.0f), 1e-4f);
    EXPECT_LT(out[100], 0.99f);
}

// A buffer of 1,000 frames is rendered as blocks of 256, 256, 256 and 232: a one-shot rising from
// silence glides linearly within each block and reaches each block's goal share at its end.
TEST(OutputCallback, ABufferIsRenderedInBlocksOf256) {
    Mixer m = new_mixer(one_row("x", std::vector<float>(64000, 0.5f), 48000), nullptr);
    m.sample_rate = 48000;
    Voice v;
    v.target = 1.0f;
    m.voices.push_back(v);
    std::vector<float> stereo(2000);
    audio_output_callback(m, std::span<float>(stereo));
    const float goal = 0.70710677f;
    const auto k = [](float frames) { return std::exp(-(frames / 48000.0f) / 0.006f); };
    float gain = 0.0f;
    size_t end = 0;
    for (const size_t n : {256u, 256u, 256u, 232u}) {
        const float step = (1.0f - k(float(n))) * (goal - gain) / float(n);
        EXPECT_NEAR(stereo[2 * end], 0.5f * (gain + step), 1e-5f) << "first frame of the block at " << end;
        gain += (1.0f - k(float(n))) * (goal - gain);
        end += n;
        EXPECT_NEAR(stereo[2 * (end - 1)], 0.5f * gain, 1e-5f) << "last frame of the block ending at " << end;
    }
}

TEST(OutputCallback, BlocksChannelsAndCounters) {
    auto shared = std::make_shared<AudioShared>();
    auto bank = one_row("x", std::vector<float>(64000, 0.5f), 48000);
    Mixer m = new_mixer(bank, shared);
    m.sample_rate = 48000;
    Voice v;
    v.gain_l = 0.70710677f;
    v.gain_r = 0.70710677f;
    v.target = 1.0f;
    m.voices.push_back(v);
    std::vector<float> stereo(2000);
    audio_output_callback(m, std::span<float>(stereo));
    EXPECT_EQ(shared->frames.load(), 1000u);
    EXPECT_NEAR(stereo[1998], 0.5f * 0.70710677f, 1e-4f);
    EXPECT_EQ(shared->voices.load(), 1u);
    // Six channels of unsigned 8-bit: the pair, then the midpoint.
    m.channels = 6;
    std::vector<uint8_t> six(6 * 10 + 3, 7);
    audio_output_callback(m, std::span<uint8_t>(six));
    EXPECT_EQ(six[0], to_u8(0.5f * 0.70710677f));
    for (size_t c = 2; c < 6; ++c)
        EXPECT_EQ(six[c], 128);
    for (size_t i = 60; i < 63; ++i)
        EXPECT_EQ(six[i], 7);  // the partial frame is left alone
    EXPECT_EQ(shared->frames.load(), 1010u);
    // Mono: the average of left and right.
    m.channels = 1;
    m.voices[0].kind = 1;
    m.voices[0].position[0] = 1.0f;  // panned hard right
    std::vector<float> mono(512);
    for (int i = 0; i < 20; ++i)
        audio_output_callback(m, std::span<float>(mono));
    const float l = m.voices[0].gain_l * 0.5f, r = m.voices[0].gain_r * 0.5f;
    EXPECT_NEAR(mono[511], (l + r) * 0.5f, 1e-4f);
    // Every voice done: silence, and frames still counted.
    m.voices.clear();
    m.channels = 2;
    std::vector<int16_t> quiet(20, 5);
    audio_output_callback(m, std::span<int16_t>(quiet));
    for (int16_t x : quiet)
        EXPECT_EQ(x, 0);
    EXPECT_EQ(shared->voices.load(), 0u);
}

TEST(OutputCallback, SampleConversions) {
    EXPECT_EQ(to_i16(1.0f), 32767);
    EXPECT_EQ(to_i16(-1.0f), -32768);
    EXPECT_EQ(to_i16(0.99999f), 32767);
    EXPECT_EQ(to_u8(0.5f), 192);
    EXPECT_EQ(to_i8(-1.0f), -128);
    EXPECT_EQ(to_i8(0.999f), 127);
    EXPECT_EQ(to_i8(-0.004f), 0);  // truncated toward zero
    EXPECT_EQ(to_u16(0.0f), 32768);
    EXPECT_EQ(to_i32(1.0f), INT32_MAX);
    EXPECT_EQ(to_i32(-1.0f), INT32_MIN);
    EXPECT_EQ(to_i32(0.5f), 1 << 30);
    EXPECT_EQ(to_i32(std::nanf("")), 0);
    EXPECT_EQ(to_u32(0.0f), 0x80000000u);
    EXPECT_EQ(to_i64(2.0f), INT64_MAX);
    EXPECT_EQ(to_i64(-0.5f), -(int64_t(1) << 62));
    EXPECT_EQ(to_u64(-1.0f), 0u);
    EXPECT_EQ(to_u64(0.0f), uint64_t(1) << 63);
    // The float formats pass the value through; the 64-bit float widens it.
    Mixer m = new_mixer(one_row("x", std::vector<float>(64000, 0.25f), 48000), nullptr);
    m.sample_rate = 48000;
    Voice v;
    v.gain_l = v.gain_r = 1.0f;
    v.target = 1.41421356f;
    m.voices.push_back(v);
    std::vector<double> wide(8);
    audio_output_callback(m, std::span<double>(wide));
    EXPECT_NEAR(wide[6], 0.25, 1e-4);
}

}  // namespace
}  // namespace mf::audio
