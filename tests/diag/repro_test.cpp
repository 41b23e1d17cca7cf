#include "diag/repro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/num.h"

namespace {

using mf::diag::apply_repro_code;
using mf::diag::decode_repro_code;
using mf::diag::encode_repro_code;
using mf::diag::repro_payload;
using mf::diag::ReproError;
using mf::diag::ReproState;
using mf::diag::ReproTeleport;
using mf::diag::SkyClock;

constexpr std::string_view usage =
    "Use /tp <x> <y> <z>, or /repro <MF1-code> (F3 shows the code, F4 copies it)";

// An independent writer of codes from raw payload bytes: appends the folded FNV-1a check byte
// and the base32 text, so tests can lay out payloads the encoder would never write.
std::string repro_code_of(std::vector<uint8_t> bytes) {
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    bytes.push_back(static_cast<uint8_t>((h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFF));
    std::string bits;
    for (uint8_t b : bytes)
        for (int i = 7; i >= 0; --i)
            bits += ((b >> i) & 1) ? '1' : '0';
    while (bits.size() % 5 != 0)
        bits += '0';
    std::string out = "MF1-";
    for (size_t i = 0; i < bits.size(); i += 5)
        out += "0123456789ABCDEFGHJKMNPQRSTVWXYZ"[std::stoi(bits.substr(i, 5), nullptr, 2)];
    return out;
}

ReproState sample() {
    ReproState s;
    s.seed = 0x0123456789ABCDEFull;
    s.x = -160;
    s.y = 1024;
    s.z = 0x12345678;
    s.version_major = 0;
    s.version_minor = 29;
    s.version_patch = 30;
    s.yaw = 0xBEEF;
    s.pitch = -1234;
    s.day_time = 27500;
    s.weather = 5;
    s.islands = true;
    s.paused = true;
    return s;
}

TEST(ReproCode, LaysOutThePayloadLittleEndianWithItsCheckByte) {
    std::vector<uint8_t> bytes = {1,    0,    29,   30,   0,                       // format, version
                                  0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,  // seed
                                  1,                                               // islands
                                  0x60, 0xFF, 0xFF, 0xFF,                          // x = -160
                                  0x00, 0x04, 0x00, 0x00,                          // y = 1024
                                  0x78, 0x56, 0x34, 0x12,                          // z
                                  0xEF, 0xBE,                                      // yaw
                                  0x2E, 0xFB,                                      // pitch = -1234
                                  0x6C, 0x6B,                                      // day_time = 27500
                                  0x85};                                           // fog, paused
    std::string code = encode_repro_code(sample());
    EXPECT_EQ(code, repro_code_of(bytes));
    EXPECT_EQ(code.size(), 59u);
}

TEST(ReproCode, EveryStateRoundTrips) {
    std::vector<ReproState> states = {ReproState{}, sample()};
    ReproState high = sample();
    high.seed = std::numeric_limits<uint64_t>::max();
    high.x = std::numeric_limits<int32_t>::min();
    high.y = std::numeric_limits<int32_t>::max();
    high.z = -1;
    high.version_major = 255;
    high.version_minor = 255;
    high.version_patch = 65535;
    high.yaw = 65535;
    high.pitch = 32767;
    high.day_time = 65535;
    high.islands = false;
    states.push_back(high);
    ReproState low = high;
    low.pitch = -32768;
    low.paused = false;
    states.push_back(low);
    for (uint8_t w = 0; w <= 7; ++w) {
        for (bool paused : {false, true}) {
            ReproState s = sample();
            s.weather = w;
            s.paused = paused;
            s.islands = w % 2 == 0;
            states.push_back(s);
        }
    }
    for (const ReproState& s : states) {
        std::string code = encode_repro_code(s);
        auto back = decode_repro_code(code);
        ASSERT_TRUE(back) << code << ": " << back.error().message();
        EXPECT_EQ(*back, s) << code;
    }
}

TEST(ReproCode, ReadsLooseSpellingsOfTheSameCode) {
    std::string clean = encode_repro_code(sample());
    std::string lower = clean;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string spaced = "  \t" + clean.substr(0, 4);
    for (size_t i = 4; i < clean.size(); ++i) {
        spaced += clean[i];
        if (i % 7 == 0) spaced += " - \r\n";
        if (i % 11 == 0) spaced += "\u00A0\u3000";  // non-ASCII white space
    }
    spaced += "\n ";
    std::string lookalike = clean;
    for (size_t i = 4; i < lookalike.size(); ++i) {
        if (lookalike[i] == '1') lookalike[i] = i % 2 ? 'I' : 'l';
        if (lookalike[i] == '0') lookalike[i] = i % 2 ? 'O' : 'o';
    }
    ASSERT_NE(lookalike, clean);
    for (const std::string& text : {lower, spaced, lookalike}) {
        auto s = decode_repro_code(text);
        ASSERT_TRUE(s) << text << ": " << s.error().message();
        EXPECT_EQ(*s, sample()) << text;
    }
}

TEST(ReproCode, RefusesMalformedCodesWithThePlayersMessage) {
    std::string clean = encode_repro_code(sample());
    std::string damaged = clean;
    damaged[20] = damaged[20] == 'A' ? 'B' : 'A';
    std::vector<uint8_t> format2(33, 0);
    format2[0] = 2;
    struct Case {
        std::string text;
        std::string message;
    };
    std::vector<Case> cases = {
        {"", "A repro code starts with MF1-"},
        {"MF1", "A repro code starts with MF1-"},
        {"MF2-" + clean.substr(4), "A repro code starts with MF1-"},
        {"MF\xC3\xA9" + clean.substr(4), "A repro code starts with MF1-"},
        {"MF1-", "The repro code is 0 bytes long, 34 expected (copied in full?)"},
        {clean.substr(0, 58), "The repro code is 33 bytes long, 34 expected (copied in full?)"},
        {clean + "0", "The repro code is 35 bytes long, 34 expected (copied in full?)"},
        {clean.substr(0, 30) + "U" + clean.substr(30), "The repro code holds a character outside base32"},
        {clean.substr(0, 30) + "_" + clean.substr(30), "The repro code holds a character outside base32"},
        {clean.substr(0, 30) + "\xC3\xA9" + clean.substr(30),
         "The repro code holds a character outside base32"},
        {clean.substr(0, 30) + "\xFF" + clean.substr(30), "The repro code holds a character outside base32"},
        // Bytes that are no text are not white space, even where five of them would spell one.
        {"\xF0\x80\x83\x80\x80" + clean, "A repro code starts with MF1-"},
        {damaged, "The repro code is damaged (checksum)"},
        {repro_code_of(format2), "Unknown repro code format 2"},
    };
    // A damaged check byte is found before the format version.
    std::string bad_format_and_check = repro_code_of(format2);
    bad_format_and_check[10] = bad_format_and_check[10] == 'A' ? 'B' : 'A';
    cases.push_back({bad_format_and_check, "The repro code is damaged (checksum)"});
    for (const Case& c : cases) {
        auto s = decode_repro_code(c.text);
        ASSERT_FALSE(s) << c.text;
        EXPECT_EQ(s.error().message(), c.message) << c.text;
        // The chat command reports the same text for anything longer than the bare prefix.
        if (c.text.size() > 4 && c.text.starts_with("MF1-")) {
            auto cmd = apply_repro_code(c.text);
            ASSERT_TRUE(std::holds_alternative<ReproError>(cmd)) << c.text;
            EXPECT_EQ(std::get<ReproError>(cmd).message, c.message);
        }
    }
}

TEST(ReproCode, BuildsTheStateFromLiveValues) {
    SkyClock clock;
    clock.t = 720.0;  // midday: 550 s of the 1100 s day
    clock.weather = 3;
    clock.paused = true;
    ReproState s = repro_payload(42, 8, 10.0f, 64.03125f, -3.53125f, mf::base::kPi, 0.5f, clock);
    EXPECT_EQ(s.seed, 42u);
    EXPECT_TRUE(s.islands);
    EXPECT_EQ(s.version_major, 0);
    EXPECT_EQ(s.version_minor, 29);
    EXPECT_EQ(s.version_patch, 30);
    EXPECT_EQ(s.x, 160);
    EXPECT_EQ(s.y, 1025);  // 1024.5 rounds away from zero
    EXPECT_EQ(s.z, -57);   // -56.5 likewise
    EXPECT_EQ(s.yaw, 32768);
    EXPECT_EQ(s.pitch, 5000);
    EXPECT_EQ(s.day_time, 27500);
    EXPECT_EQ(s.weather, 3);
    EXPECT_TRUE(s.paused);

    EXPECT_FALSE(repro_payload(42, 9, 0, 0, 0, 0, 0, clock).islands);

    struct Angle {
        float yaw, pitch;
        uint16_t want_yaw;
        int16_t want_pitch;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Angle a :
         {Angle{mf::base::kTwoPi, -4.0f, 0, -32767}, Angle{-mf::base::kHalfPi, 4.0f, 49152, 32767},
          Angle{-mf::base::kTwoPi - mf::base::kHalfPi, 0.00005f, 49152, 1}, Angle{nan, nan, 0, 0}}) {
        ReproState r = repro_payload(1, 9, 0, 0, 0, a.yaw, a.pitch, clock);
        EXPECT_EQ(r.yaw, a.want_yaw) << a.yaw;
        EXPECT_EQ(r.pitch, a.want_pitch) << a.pitch;
    }

    ReproState far = repro_payload(1, 9, 1e10f, -1e10f, nan, 0, 0, SkyClock{.t = nan});
    EXPECT_EQ(far.x, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(far.y, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(far.z, 0);
    EXPECT_EQ(far.day_time, 0);
    EXPECT_EQ(repro_payload(1, 9, 0, 0, 0, 0, 0, SkyClock{.t = 1e9}).day_time, 65535);
    EXPECT_EQ(repro_payload(1, 9, 0, 0, 0, 0, 0, SkyClock{.t = -5.0}).day_time, 0);
}

TEST(ReproCommand, ReadsCodesAndTeleports) {
    std::string code = encode_repro_code(sample());
    auto repro = apply_repro_code("  mf1-" + code.substr(4) + "\n");
    ASSERT_TRUE(std::holds_alternative<ReproState>(repro));
    EXPECT_EQ(std::get<ReproState>(repro), sample());

    struct Case {
        std::string arg;
        ReproTeleport want;
    };
    for (const Case& c : std::vector<Case>{
             {"10, 64, -3.5", {160, 1024, -56}},
             {"  10 64 -3.5  ", {160, 1024, -56}},
             {"+1.5e1,,, -0.03125 .5", {240, -1, 8}},
             {"9999999.9 -9999999.9 0", {159999998, -159999998, 0}},
             {"1\t2\u00A03", {16, 32, 48}},
         }) {
        auto cmd = apply_repro_code(c.arg);
        ASSERT_TRUE(std::holds_alternative<ReproTeleport>(cmd)) << c.arg;
        EXPECT_EQ(std::get<ReproTeleport>(cmd), c.want) << c.arg;
    }
}

TEST(ReproCommand, RefusesBadArgumentsWithTheUsageText) {
    for (std::string_view arg : {"", "   ", "MF1-", "10 64,", "10 64 -3 7", "1 2 x", "1e7 0 0", "0 -1e7 0",
                                 "inf 0 0", "nan 0 0", "0 0 1e400", "1 , 2 3", "1 2 3,4", "0x10 1 2",
                                 "1 2 --3", "abc\xC3\xA9 and more", "1 2 3\xFF", "\xE2\x80"}) {
        auto cmd = apply_repro_code(arg);
        ASSERT_TRUE(std::holds_alternative<ReproError>(cmd)) << arg;
        EXPECT_EQ(std::get<ReproError>(cmd).message, usage) << arg;
    }
}

}  // namespace
