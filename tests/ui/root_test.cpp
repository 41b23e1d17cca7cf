// The back step, the Escape order and the HUD bar trails.
#include "ui/root.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mf::ui {
namespace {

struct BackCase {
    const char* name;
    UiMode mode;
    MenuPage page;
    bool from_launcher;
    MenuPage return_page;
    MenuPage opened_from;
    // Expected.
    UiMode mode_after;
    MenuPage page_after;
    bool launcher;
    bool reload;
    const char* sound;
};

TEST(GoBack, EachPageStepsWhereItsRowSays) {
    const BackCase cases[] = {
        {"play in menus", UiMode::Menus, MenuPage::Play, false, MenuPage::Play, MenuPage::Solo, UiMode::Menus,
         MenuPage::Play, false, false, "ui_open"},
        {"play while playing", UiMode::Playing, MenuPage::Play, false, MenuPage::Play, MenuPage::Solo,
         UiMode::Paused, MenuPage::Play, false, false, "ui_open"},
        {"play while paused", UiMode::Paused, MenuPage::Play, false, MenuPage::Play, MenuPage::Solo,
         UiMode::Playing, MenuPage::Play, false, false, "ui_close"},
        {"solo", UiMode::Menus, MenuPage::Solo, false, MenuPage::Play, MenuPage::Solo, UiMode::Menus,
         MenuPage::Play, false, false, "ui_close"},
        {"settings from the launcher", UiMode::Menus, MenuPage::SettingsPage, true, MenuPage::Solo,
         MenuPage::Solo, UiMode::Menus, MenuPage::Play, true, false, "ui_close"},
        {"settings over a paused world", UiMode::Paused, MenuPage::SettingsPage, false, MenuPage::Play,
         MenuPage::Solo, UiMode::Paused, MenuPage::Play, false, false, "ui_close"},
        {"settings from solo", UiMode::Menus, MenuPage::SettingsPage, false, MenuPage::Solo, MenuPage::Solo,
         UiMode::Menus, MenuPage::Solo, false, true, "ui_close"},
        {"settings from play", UiMode::Menus, MenuPage::SettingsPage, false, MenuPage::Play, MenuPage::Solo,
         UiMode::Menus, MenuPage::Play, false, false, "ui_close"},
        {"worlds", UiMode::Menus, MenuPage::Worlds, false, MenuPage::Play, MenuPage::Solo, UiMode::Menus,
         MenuPage::Solo, false, true, "ui_close"},
        {"create from solo", UiMode::Menus, MenuPage::Create, false, MenuPage::Play, MenuPage::Solo,
         UiMode::Menus, MenuPage::Solo, false, true, "ui_close"},
        {"create from worlds", UiMode::Menus, MenuPage::Create, false, MenuPage::Play, MenuPage::Worlds,
         UiMode::Menus, MenuPage::Worlds, false, true, "ui_close"},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        UiState ui;
        ui.mode = c.mode;
        ui.page = c.page;
        ui.settings_from_launcher = c.from_launcher;
        ui.settings_return_page = c.return_page;
        ui.creation_opened_from = c.opened_from;
        ui.now = 12.5;
        ui.menus_opened_at = 3.0;
        go_back(ui);
        EXPECT_EQ(ui.mode, c.mode_after);
        EXPECT_EQ(ui.page, c.page_after);
        EXPECT_EQ(ui.back_to_launcher, c.launcher);
        // Only the title asks whether to quit (there is no launcher to go back to yet).
        EXPECT_EQ(ui.confirm_quit, c.mode == UiMode::Menus && c.page == MenuPage::Play);
        EXPECT_FALSE(ui.quit_requested);
        EXPECT_EQ(ui.reload_worlds, c.reload);
        ASSERT_EQ(ui.ui_sounds.size(), 1u);
        EXPECT_EQ(ui.ui_sounds[0], c.sound);
        EXPECT_FALSE(ui.settings_from_launcher);
        // A page change stores the time; staying on the same page (pausing, resuming) does not.
        const bool page_changed = c.page != c.page_after;
        EXPECT_EQ(ui.page_changed_at == 12.5, page_changed);
    }
}

// The launcher's Settings opens the settings page, and going back from it returns to the launcher.
TEST(GoBack, SettingsOpenedFromTheLauncherGoBackToIt) {
    UiState ui;
    ui.now = 4.0;
    open_settings_from_launcher(ui);
    EXPECT_EQ(ui.page, MenuPage::SettingsPage);
    EXPECT_EQ(ui.page_changed_at, 4.0);
    ui.now = 5.0;  // past the page's click guard
    go_back(ui);
    EXPECT_TRUE(ui.back_to_launcher);
    EXPECT_EQ(ui.page, MenuPage::Play);
    EXPECT_FALSE(ui.settings_from_launcher);
}

TEST(GoBack, ResumingFromThePauseMenuRestartsTheIntro) {
    UiState ui;
    ui.mode = UiMode::Paused;
    ui.menus_opened_at = 4.0;
    ui.map_open = true;
    ui.chat_open = true;
    go_back(ui);
    EXPECT_EQ(ui.mode, UiMode::Playing);
    EXPECT_FALSE(ui.menus_opened_at);
    EXPECT_FALSE(ui.map_open);
    EXPECT_FALSE(ui.chat_open);
}

TEST(Escape, ClosesOneThingPerPressBeforeGoingBack) {
    UiState ui;
    ui.mode = UiMode::Playing;
    ui.inventory_open = ui.chat_open = ui.map_open = true;
    escape(ui);
    EXPECT_FALSE(ui.inventory_open);
    EXPECT_TRUE(ui.chat_open);
    escape(ui);
    EXPECT_FALSE(ui.chat_open);
    EXPECT_TRUE(ui.map_open);
    escape(ui);
    EXPECT_FALSE(ui.map_open);
    EXPECT_EQ(ui.mode, UiMode::Playing);
    escape(ui);
    EXPECT_EQ(ui.mode, UiMode::Paused);
    EXPECT_EQ(ui.ui_sounds, (std::vector<std::string>{"ui_close", "ui_close", "ui_close", "ui_open"}));
}

TEST(FocusLoss, PausesPlayAndClosesItsPanelsSilently) {
    const struct {
        UiMode mode;
        UiMode after;
    } cases[] = {
        {UiMode::Playing, UiMode::Paused}, {UiMode::Paused, UiMode::Paused}, {UiMode::Menus, UiMode::Menus}};
    for (const auto& c : cases) {
        UiState ui;
        ui.mode = c.mode;
        ui.chat_open = ui.inventory_open = ui.map_open = true;
        ui.chat_input.text = "/ti";
        pause_on_focus_loss(ui);
        EXPECT_EQ(ui.mode, c.after);
        const bool closed = c.mode == UiMode::Playing;
        EXPECT_EQ(ui.chat_open, !closed);
        EXPECT_EQ(ui.inventory_open, !closed);
        EXPECT_EQ(ui.map_open, !closed);
        EXPECT_EQ(ui.chat_input.text.empty(), closed);
        EXPECT_TRUE(ui.ui_sounds.empty());
    }
}

TEST(Escape, OnTheTitleAsksToQuitAndAgainTakesTheQuestionBack) {
    UiState ui;
    escape(ui);
    EXPECT_TRUE(ui.confirm_quit);
    EXPECT_EQ(ui.page, MenuPage::Play);
    escape(ui);
    EXPECT_FALSE(ui.confirm_quit);
    EXPECT_FALSE(ui.quit_requested);
    EXPECT_EQ(ui.mode, UiMode::Menus);
}

TEST(BarTrails, ADropHoldsThenFallsAtTheGapRateButNeverSlowerThanTheLeastSpeed) {
    BarTrails t;
    double now = 10.0;
    update_bar_trails(t, 1.0f, 1.0f, now);
    EXPECT_FLOAT_EQ(t.first.trail, 1.0f);
    // The value drops to 0.6: the trail holds for 0.45 s.
    now += 0.05;
    update_bar_trails(t, 0.6f, 1.0f, now);
    EXPECT_FLOAT_EQ(t.first.trail, 1.0f);
    for (int i = 0; i < 8; ++i) {
        now += 0.05;
        update_bar_trails(t, 0.6f, 1.0f, now);
    }
    EXPECT_FLOAT_EQ(t.first.trail, 1.0f) << "still inside the hold at 0.45 s";
    // After the hold: one step of 0.05 s moves it by 3.2 × 0.4 × 0.05.
    now += 0.05;
    update_bar_trails(t, 0.6f, 1.0f, now);
    EXPECT_NEAR(t.first.trail, 1.0f - 3.2f * 0.4f * 0.05f, 1e-5);
    // Close to the live value the least speed of 0.35 per second takes over, and the trail stops on it.
    t.first.trail = 0.61f;
    now += 0.01;
    update_bar_trails(t, 0.6f, 1.0f, now);
    EXPECT_NEAR(t.first.trail, 0.61f - 0.35f * 0.01f, 1e-5);
    now += 0.05;
    update_bar_trails(t, 0.6f, 1.0f, now);
    EXPECT_FLOAT_EQ(t.first.trail, 0.6f);
    // A rise moves the trail up at once.
    now += 0.05;
    update_bar_trails(t, 0.9f, 1.0f, now);
    EXPECT_FLOAT_EQ(t.first.trail, 0.9f);
    EXPECT_DOUBLE_EQ(t.first.last_rise, now);
}

TEST(BarTrails, TheSecondBarHoldsForItsOwnTimeAndLargeStepsCountAsATenth) {
    BarTrails t;
    update_bar_trails(t, 1.0f, 1.0f, 0.0);
    update_bar_trails(t, 1.0f, 0.5f, 0.01);
    update_bar_trails(t, 1.0f, 0.5f, 0.2);
    EXPECT_FLOAT_EQ(t.second.trail, 1.0f) << "held until 0.21";
    // 5 s later: a step counts as 0.1 s, so the trail moves by max(3.2 × 0.5, 0.6) × 0.1.
    update_bar_trails(t, 1.0f, 0.5f, 5.2);
    EXPECT_NEAR(t.second.trail, 1.0f - 1.6f * 0.1f, 1e-5);
}

TEST(BarTrails, TheLowLatchHasHysteresisAndInputsAreClamped) {
    BarTrails t;
    update_bar_trails(t, 2.0f, 0.02f, 1.0);
    EXPECT_FLOAT_EQ(t.first.live, 1.0f);
    EXPECT_TRUE(t.low);
    EXPECT_DOUBLE_EQ(t.low_since, 1.0);
    update_bar_trails(t, 1.0f, 0.3f, 1.1);
    EXPECT_TRUE(t.low) << "0.3 is not above 0.35";
    update_bar_trails(t, 1.0f, 0.36f, 1.2);
    EXPECT_FALSE(t.low);
    update_bar_trails(t, -1.0f, std::nanf(""), 1.3);
    EXPECT_FLOAT_EQ(t.first.live, 0.0f);
    EXPECT_FLOAT_EQ(t.second.live, 0.0f);
}

}  // namespace
}  // namespace mf::ui
