#pragma once
// Named per-run figures (milliseconds in a stage, counts of objects in a state) gathered from hot
// code at almost no cost while nobody measures, and the clipboard copy of diagnostic texts.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mf::diag {

// Category name to amount, in name order.
using FrameTimings = std::map<std::string, float, std::less<>>;

// Adds `amount` to the category while timing is on. Never blocks: when another thread holds the
// store the amount is dropped.
void add_frame_timing(std::string_view category, uint64_t amount);

// Closes a timed section: while timing is on, adds the milliseconds since `instant` to the
// label's total (dropped when another thread holds the store); then moves the instant to now.
void mark_section(std::chrono::steady_clock::time_point& instant, std::string_view label);

// Closes a stage begun at `start`: while timing is on, adds its milliseconds to the stage's
// total, and the terrain columns this thread computed since its previous stage end to
// "cols_<stage>" (nothing at a thread's first stage end). `columns` is the calling thread's
// column count now (the column code keeps it, above the diagnostics). Dropped, column mark and
// all, when another thread holds the store. `stage` lives for the whole process.
void add_stage_time(std::chrono::steady_clock::time_point start, std::string_view stage, uint64_t columns);
// The same at a given clock reading; a reading before `start` counts as no time.
void add_stage_time_at(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now,
                       std::string_view stage, uint64_t columns);

// An equal text that lives until the process ends, the same one for equal texts.
std::string_view intern_name(std::string name);

// Switches timing on with an empty store (a store already on is left as it is).
void start_frame_timing();
// Switches timing off and drops the store.
void stop_frame_timing();
// The current figures, or none while timing is off.
std::optional<FrameTimings> frame_timings();
// Empties the store of a measurement in progress, keeping timing on.
void clear_frame_timings();

// The text as it goes to the clipboard: every line end becomes one "\n" (a "\r\n" counts once).
std::string clipboard_text(std::string_view text);

// Puts the text on the system clipboard; the error is a short text for the player.
std::expected<void, std::string> copy_text_to_clipboard(std::string_view text);

}  // namespace mf::diag
