#include "diag/timing.h"

#include <SDL.h>

#include <deque>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace mf::diag {
namespace {

struct TimingStore {
    std::mutex mutex;
    std::optional<FrameTimings> map;
};

TimingStore& store() {
    static TimingStore s;
    return s;
}

// The column count at this thread's previous recorded stage end; 0 before the first.
thread_local uint64_t t_columns_at_stage = 0;

struct InternedNames {
    std::mutex mutex;
    // Never freed, and a deque never moves its elements: the views live until the process ends.
    std::deque<std::string> texts;
    std::unordered_set<std::string_view> names;
};

InternedNames& interned() {
    static InternedNames* n = new InternedNames;
    return *n;
}

void add_to(FrameTimings& map, std::string_view name, float amount) {
    auto it = map.find(name);
    if (it == map.end()) it = map.emplace(std::string(name), 0.0f).first;
    it->second += amount;
}

}  // namespace

void add_frame_timing(std::string_view category, uint64_t amount) {
    TimingStore& s = store();
    std::unique_lock lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock() || !s.map) return;
    auto it = s.map->find(category);
    if (it == s.map->end()) it = s.map->emplace(std::string(category), 0.0f).first;
    it->second += static_cast<float>(amount);
}

void mark_section(std::chrono::steady_clock::time_point& instant, std::string_view label) {
    const auto now = std::chrono::steady_clock::now();
    TimingStore& s = store();
    if (std::unique_lock lock(s.mutex, std::try_to_lock); lock.owns_lock() && s.map)
        add_to(*s.map, label, std::chrono::duration<float, std::milli>(now - instant).count());
    instant = std::chrono::steady_clock::now();
}

void add_stage_time(std::chrono::steady_clock::time_point start, std::string_view stage, uint64_t columns) {
    add_stage_time_at(start, std::chrono::steady_clock::now(), stage, columns);
}

void add_stage_time_at(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now,
                       std::string_view stage, uint64_t columns) {
    const auto elapsed = now > start ? now - start : std::chrono::steady_clock::duration::zero();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
    TimingStore& s = store();
    std::unique_lock lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock() || !s.map) return;
    const double ms = (double(secs.count()) + double(nanos.count()) / 1'000'000'000.0) * 1000.0;
    add_to(*s.map, stage, static_cast<float>(ms));
    const uint64_t before = std::exchange(t_columns_at_stage, columns);
    if (before != 0 && before < columns)
        add_to(*s.map, intern_name("cols_" + std::string(stage)), static_cast<float>(columns - before));
}

std::string_view intern_name(std::string name) {
    InternedNames& n = interned();
    std::lock_guard lock(n.mutex);
    if (auto it = n.names.find(name); it != n.names.end()) return *it;
    return *n.names.insert(n.texts.emplace_back(std::move(name))).first;
}

void start_frame_timing() {
    TimingStore& s = store();
    std::lock_guard lock(s.mutex);
    if (!s.map) s.map.emplace();
}

void stop_frame_timing() {
    TimingStore& s = store();
    std::lock_guard lock(s.mutex);
    s.map.reset();
}

std::optional<FrameTimings> frame_timings() {
    TimingStore& s = store();
    std::lock_guard lock(s.mutex);
    return s.map;
}

void clear_frame_timings() {
    TimingStore& s = store();
    std::lock_guard lock(s.mutex);
    if (s.map) s.map->clear();
}

std::string clipboard_text(std::string_view text) {
    // Linux clipboards carry plain "\n" line ends; a CR LF pair pastes as a stray "^M".
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::expected<void, std::string> copy_text_to_clipboard(std::string_view text) {
    const std::string converted = clipboard_text(text);
    // Without an initialised video subsystem SDL refuses the text, which reads the same to the player.
    if (SDL_SetClipboardText(converted.c_str()) != 0) {
        return std::unexpected(std::string("the clipboard refused the text"));
    }
    return {};
}

}  // namespace mf::diag
