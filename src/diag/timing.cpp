#include "diag/timing.h"

#include <SDL.h>

#include <mutex>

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
    if (std::unique_lock lock(s.mutex, std::try_to_lock); lock.owns_lock() && s.map) {
        auto it = s.map->find(label);
        if (it == s.map->end()) it = s.map->emplace(std::string(label), 0.0f).first;
        it->second += std::chrono::duration<float, std::milli>(now - instant).count();
    }
    instant = std::chrono::steady_clock::now();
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
