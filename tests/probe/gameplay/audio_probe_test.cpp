#include "probe/gameplay/audio_probe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"

namespace mf::probe {
namespace {

TEST(AudioProbe, TheGeneratedBankPassesEveryScenarioAndWritesBothFiles) {
    const auto dir = std::filesystem::temp_directory_path() / ("mf-audio-probe-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto report = run_audio_probe(dir);
    ASSERT_TRUE(report) << report.error().chain();
    const std::string text = base::json::to_compact(*report);
    EXPECT_NE(text.find("\"assets\":1209"), std::string::npos) << text;
    EXPECT_NE(text.find("\"muted_effects_rms\":[0.0,0.0]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"voices_after_fade\":0"), std::string::npos) << text;
    for (const char* f : {"death-score.wav", "audio-mix.wav"}) {
        const auto bytes = base::read_file_bytes(dir / f, 64u << 20);
        ASSERT_TRUE(bytes) << f;
        ASSERT_GT(bytes->size(), 44u);
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "RIFF");
        EXPECT_EQ((bytes->size() - 44) % 4, 0u);
    }
    std::filesystem::remove_all(dir);
    std::printf("%s\n", text.c_str());
}

// A bank missing a third footstep take, or with one surface too many, is refused.
TEST(AudioProbe, FootstepChecks) {
    auto base_bank = audio::load_sound_bank();
    ASSERT_TRUE(base_bank);
    auto take_away = std::make_shared<audio::SoundBank>(**base_bank);
    const auto row = audio::find_row(*take_away, "step_grass_3");
    ASSERT_TRUE(row);
    take_away->rows.erase(take_away->rows.begin() + static_cast<std::ptrdiff_t>(*row));
    auto r = run_audio_probe(std::filesystem::temp_directory_path(), take_away);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Foot contact missing a take: step_grass");
    auto extra = std::make_shared<audio::SoundBank>(**base_bank);
    for (const char* n : {"step_zz", "step_zz_2", "step_zz_3"})
        extra->rows.push_back(audio::BankRow{n, {0.0f, 0.0f}, 2, 1, 32000});
    std::sort(extra->rows.begin(), extra->rows.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    r = run_audio_probe(std::filesystem::temp_directory_path(), extra);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Missing material footsteps");
}

}  // namespace
}  // namespace mf::probe
