#include "audio/bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mf::audio {
namespace {

using Bytes = std::vector<std::byte>;

void put(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::byte>(tag[i]));
}
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<std::byte>(v & 0xff));
    b.push_back(static_cast<std::byte>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
void chunk(Bytes& b, const char* tag, const Bytes& body, std::optional<uint32_t> size = std::nullopt) {
    put(b, tag);
    put32(b, size.value_or(static_cast<uint32_t>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(std::byte{0});
}
Bytes fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits,
               size_t size = 16) {
    Bytes f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * align);
    put16(f, align);
    put16(f, bits);
    f.resize(size);
    return f;
}
Bytes samples(std::initializer_list<int16_t> s) {
    Bytes b;
    for (int16_t v : s)
        put16(b, static_cast<uint16_t>(v));
    return b;
}
Bytes header() {
    Bytes b;
    put(b, "RIFF");
    put32(b, 0);
    put(b, "WAVE");
    return b;
}
Bytes wav(const Bytes& fmt, const Bytes& data) {
    Bytes b = header();
    chunk(b, "fmt ", fmt);
    chunk(b, "data", data);
    return b;
}
std::string error_of(const Bytes& b) {
    auto r = read_wav("x", b);
    return r ? std::string("ok") : r.error();
}

TEST(ReadWav, ReportsEachFaultWithItsText) {
    const Bytes mono = fmt_body(1, 1, 32000, 2, 16);
    const Bytes two = samples({1, 2});
    Bytes not_wave = wav(mono, two);
    not_wave[8] = std::byte{'X'};
    Bytes eleven = header();
    eleven.resize(11);
    Bytes short_fmt_after_data = header();
    chunk(short_fmt_after_data, "data", two);
    chunk(short_fmt_after_data, "fmt ", fmt_body(1, 1, 32000, 2, 16, 14));
    Bytes overrun = wav(mono, two);
    chunk(overrun, "LIST", Bytes(4), 40);
    Bytes no_fmt = header();
    chunk(no_fmt, "data", two);
    Bytes no_data = header();
    chunk(no_data, "fmt ", mono);
    Bytes empty_fmt_at_the_end = wav(mono, two);  // its header ends exactly at the end
    chunk(empty_fmt_at_the_end, "fmt ", Bytes());
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    const Case cases[] = {
        {"11 bytes", eleven, "Expected a WAV container"},
        {"not WAVE", not_wave, "Expected a WAV container"},
        {"header alone", header(), "Missing audio format"},
        {"short fmt after data", short_fmt_after_data, "Truncated audio format"},
        {"chunk past the end", overrun, "Truncated WAV chunk"},
        {"no fmt", no_fmt, "Missing audio format"},
        {"no data", no_data, "Missing audio data"},
        {"empty fmt header at the end", empty_fmt_at_the_end, "Truncated audio format"},
        {"7999 Hz", wav(fmt_body(1, 1, 7999, 2, 16), two), "Expected mono/stereo PCM16 audio"},
        {"8 bit", wav(fmt_body(1, 1, 32000, 1, 8), two), "Expected mono/stereo PCM16 audio"},
        {"float", wav(fmt_body(3, 1, 32000, 2, 16), two), "Expected mono/stereo PCM16 audio"},
        {"3 channels", wav(fmt_body(1, 3, 32000, 6, 16), samples({1, 2, 3, 4, 5, 6})),
         "Expected mono/stereo PCM16 audio"},
        {"3 data bytes", wav(mono, Bytes(3)), "Expected mono/stereo PCM16 audio"},
        {"one frame", wav(mono, samples({1})), "Expected mono/stereo PCM16 audio"},
        {"8000 Hz", wav(fmt_body(1, 1, 8000, 2, 16), two), "ok"},
        {"192000 Hz", wav(fmt_body(1, 1, 192000, 2, 16), two), "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(c.bytes), c.error) << c.what;
}

TEST(ReadWav, SkipsOddChunksWithTheirPadAndTakesTheLastData) {
    Bytes b = header();
    chunk(b, "fmt ", fmt_body(1, 2, 44100, 4, 16));
    chunk(b, "junk", Bytes(3));  // odd: a pad byte follows
    chunk(b, "data", samples({100, 200}));
    chunk(b, "data", samples({-32768, 32767, 16384, -16384}));
    auto row = read_wav("stereo", b);
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(row->channels, 2u);
    EXPECT_EQ(row->sample_rate, 44100u);
    EXPECT_EQ(row->frames, 2u);
    ASSERT_EQ(row->samples.size(), 4u);
    EXPECT_EQ(row->samples[0], -1.0f);
    EXPECT_FLOAT_EQ(row->samples[1], 32767.0f / 32768.0f);
    EXPECT_EQ(row->samples[2], 0.5f);
}

TEST(Pcm16, IgnoresATrailingOddByte) {
    Bytes b = samples({-32768, 1});
    b.push_back(std::byte{7});
    const std::vector<float> f = pcm16_to_float(b);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 1.0f / 32768.0f);
}

SoundBank bank_of(std::initializer_list<const char*> names) {
    SoundBank bank;
    for (const char* n : names)
        bank.rows.push_back({n, {0.0f, 0.0f}, 2, 1, 32000});
    return bank;
}

TEST(SoundBankRows, VariantsAndLookup) {
    const SoundBank a =
        bank_of({"hit", "hit_2", "hit_3", "jump", "jump_2", "jump_4", "land", "land_2x", "zz"});
    EXPECT_EQ(variant_count(a, 0), 3u);
    EXPECT_EQ(variant_count(a, 3), 2u);
    EXPECT_EQ(variant_count(a, 6), 1u);
    EXPECT_EQ(variant_count(a, 8), 1u);
    const SoundBank b = bank_of({"a", "a_2"});
    EXPECT_EQ(variant_count(b, 0), 2u);
    EXPECT_EQ(find_row(a, "jump_2"), 4u);
    EXPECT_EQ(find_row(a, "hit"), 0u);
    EXPECT_FALSE(find_row(a, "hi"));
    EXPECT_FALSE(find_row(a, "jump_"));
    for (size_t i = 0; i < a.rows.size(); ++i)
        EXPECT_EQ(find_row(a, a.rows[i].name), i) << a.rows[i].name;
    // A shorter name sorts before a longer one that starts with it.
    for (const SoundBank& chain : {bank_of({"a", "ab", "abc"}), bank_of({"a", "ab", "abc", "abd", "b"})}) {
        for (size_t i = 0; i < chain.rows.size(); ++i)
            EXPECT_EQ(find_row(chain, chain.rows[i].name), i) << chain.rows[i].name;
        EXPECT_FALSE(find_row(chain, "abcd"));
        EXPECT_FALSE(find_row(chain, ""));
    }
    // The empty name is the shortest of all: it sorts first and is found only by itself.
    const SoundBank empty_first = bank_of({"", "a", "ab", "b"});
    for (size_t i = 0; i < empty_first.rows.size(); ++i)
        EXPECT_EQ(find_row(empty_first, empty_first.rows[i].name), i) << '"' << empty_first.rows[i].name << '"';
    EXPECT_FALSE(find_row(empty_first, "0"));
    EXPECT_FALSE(find_row(bank_of({"a", "b"}), ""));
}

TEST(EmbeddedBank, EveryGeneratedSoundPassesTheReaderInByteOrder) {
    auto bank = load_sound_bank();
    ASSERT_TRUE(bank) << bank.error().chain();
    const SoundBank& b = **bank;
    ASSERT_EQ(b.rows.size(), 1209u);
    size_t bases_2 = 0, bases_3 = 0;
    for (size_t i = 0; i < b.rows.size(); ++i) {
        if (i > 0) EXPECT_LT(b.rows[i - 1].name, b.rows[i].name);
        const uint32_t n = variant_count(b, i);
        bases_2 += n >= 2;
        bases_3 += n == 3;
    }
    EXPECT_EQ(bases_2, 119u);
    EXPECT_EQ(bases_3, 59u);
    const auto score = find_row(b, "music_death");
    ASSERT_TRUE(score);
    EXPECT_EQ(b.rows[*score].channels, 2u);
}

// The generated sounds carry eight significant bits: the game's bank holds each as one byte a
// sample, and every byte reads back as the float row read_wav gives for the same file.
TEST(EmbeddedBank, EveryGeneratedSoundIsHeldAsHighBytesThatReadAsItsFloatRow) {
    auto bank = load_sound_bank();
    ASSERT_TRUE(bank) << bank.error().chain();
    auto table = embedded_sound_table();
    ASSERT_TRUE(table) << table.error().chain();
    ASSERT_EQ((*bank)->rows.size(), table->size());
    for (size_t i = 0; i < table->size(); ++i) {
        const BankRow& kept = (*bank)->rows[i];
        auto plain = read_wav((*table)[i].name, (*table)[i].bytes);
        ASSERT_TRUE(plain) << kept.name;
        EXPECT_TRUE(kept.pcm.empty() && kept.samples.empty()) << kept.name;
        ASSERT_EQ(kept.pcm8.size(), plain->samples.size()) << kept.name;
        for (size_t k = 0; k < kept.pcm8.size(); ++k)
            ASSERT_EQ(static_cast<float>(kept.pcm8[k]) * 0x1p-7f, plain->samples[k]) << kept.name << " " << k;
    }
}

TEST(EmbeddedBank, AFailingEntryNamesTheSound) {
    const Bytes bad = header();
    const SoundEntry table[] = {{"broken", bad}};
    auto bank = load_sound_bank(table);
    ASSERT_FALSE(bank);
    EXPECT_EQ(bank.error().chain(), "Morrowfen sound broken: Missing audio format");
}

}  // namespace
}  // namespace mf::audio
