#include "diag/memory.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "base/published.h"
#include "diag/alloc.h"
#include "platform/memory.h"

namespace mf::diag {
namespace {

base::Published<std::optional<VramSample>>& vram_slot() {
    static base::Published<std::optional<VramSample>> slot;
    return slot;
}

std::atomic<uint64_t (*)()> g_allocation_count{nullptr};
std::atomic<std::string (*)()> g_stats_json{nullptr};

uint64_t memory_mib(uint64_t bytes) {
    return bytes >> 20;
}

// Skips a JSON string starting at its opening quote; returns the index after the closing one.
size_t skip_string(std::string_view text, size_t i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

size_t skip_space(std::string_view text, size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

constexpr std::string_view cache_gauge_exclusions[] = {"chunks", "chunks_pending"};

}  // namespace

void publish_vram_sample(const VramSample& sample) {
    vram_slot().publish(sample);
}

std::optional<VramSample> vram_sample() {
    return vram_slot().snapshot();
}

void set_gpu_memory_source(GpuMemorySource source) {
    g_allocation_count.store(source.live_allocation_count);
    g_stats_json.store(source.memory_stats_json);
}

std::string gpu_memory_stats_json() {
    auto stats = g_stats_json.load();
    return stats ? stats() : std::string("{}");
}

uint64_t gpu_live_bytes_from_stats(std::string_view text) {
    constexpr std::string_view key = "\"octets_vivants\"";
    size_t i = skip_space(text, 0);
    if (i >= text.size() || text[i] != '{') return 0;
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const size_t end = skip_string(text, i);
            if (depth == 1 && text.substr(i, end - i) == key) {
                size_t v = skip_space(text, end);
                if (v >= text.size() || text[v] != ':') {
                    // The text as a value, not as a key.
                    i = end;
                    continue;
                }
                v = skip_space(text, v + 1);
                uint64_t value = 0;
                size_t digits = 0;
                while (v < text.size() && text[v] >= '0' && text[v] <= '9') {
                    value = value * 10 + static_cast<uint64_t>(text[v] - '0');
                    ++v;
                    ++digits;
                }
                v = skip_space(text, v);
                // A sign, a fraction or an exponent makes it something other than a count.
                if (digits == 0 || v >= text.size() || (text[v] != ',' && text[v] != '}')) return 0;
                return value;
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        ++i;
    }
    return 0;
}

MemorySnapshot memory_snapshot() {
    MemorySnapshot s;
    s.gpu_live = gpu_live_bytes_from_stats(gpu_memory_stats_json());
    if (auto process = platform::process_memory()) {
        s.working_set = process->working_set_bytes;
        s.peak_working_set = process->peak_working_set_bytes;
        s.commit = process->private_bytes;
    }
    if (auto system = platform::system_memory()) {
        s.total_phys = system->total_bytes;
        s.avail_phys = system->available_bytes;
    }
    s.heap_live = live_bytes();
    s.heap_peak = peak_bytes();
    s.vram = vram_sample();
    s.gauges = collect_gauges(0, gauge_count);
    if (auto count = g_allocation_count.load()) s.gpu_allocations = count();
    return s;
}

std::string memory_snapshot_json(const MemorySnapshot& s) {
    const bool heap = heap_counting();
    auto number_or_null = [](bool present, uint64_t value) {
        return present ? fmt::format("{}", value) : std::string("null");
    };
    std::vector<std::pair<std::string_view, uint64_t>> gauges = s.gauges;
    std::sort(gauges.begin(), gauges.end());
    std::string gauge_text = "{";
    for (size_t i = 0; i < gauges.size(); ++i) {
        if (i > 0) gauge_text += ',';
        gauge_text += fmt::format("\"{}\":{}", gauges[i].first, gauges[i].second);
    }
    gauge_text += '}';
    const bool vram = s.vram.has_value();
    // Keys in byte-wise order, as every generic JSON value is written.
    return fmt::format(
        "{{\"commit_mib\":{},\"gauges\":{},\"heap_mib\":{},\"heap_peak_mib\":{},\"peak_working_set_mib\":{},"
        "\"system_free_mib\":{},\"vk_allocations\":{},\"vk_mib\":{},\"vram_budget_mib\":{},"
        "\"vram_from_driver\":{},\"vram_usage_mib\":{},\"working_set_mib\":{}}}",
        memory_mib(s.commit), gauge_text, number_or_null(heap, memory_mib(s.heap_live)),
        number_or_null(heap, memory_mib(s.heap_peak)), memory_mib(s.peak_working_set),
        memory_mib(s.avail_phys), s.gpu_allocations, memory_mib(s.gpu_live),
        number_or_null(vram, vram ? memory_mib(s.vram->budget) : 0),
        vram ? (s.vram->from_driver ? "true" : "false") : "null",
        number_or_null(vram, vram ? memory_mib(s.vram->used) : 0), memory_mib(s.working_set));
}

std::string memory_summary_text(const MemorySnapshot& s) {
    std::string text =
        fmt::format("[memory] working set {} MiB (peak {}), commit {} MiB, heap {} MiB, system free {} MiB",
                    memory_mib(s.working_set), memory_mib(s.peak_working_set), memory_mib(s.commit),
                    memory_mib(s.heap_live), memory_mib(s.avail_phys));
    if (s.vram) {
        text += fmt::format(" | VRAM {} / {} MiB", memory_mib(s.vram->used), memory_mib(s.vram->budget));
        if (!s.vram->from_driver) text += " (own count)";
    }
    text += fmt::format(" | Vulkan {} allocations, {} MiB |", s.gpu_allocations, memory_mib(s.gpu_live));
    for (const auto& [name, value] : s.gauges)
        text += fmt::format(" {} {}", name, value);
    return text;
}

std::string english_memory_text(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> texts[] = {
        {"debug.memory", "Memory"},
        {"debug.mem.commit", "commit"},
        {"debug.mem.heap", "heap"},
        {"debug.mem.vram", "VRAM"},
        {"debug.mem.allocations", "allocations"},
        {"debug.mem.caches", "Caches"},
        {"debug.na", "n/a"},
        {"debug.gauge.meshes", "meshes"},
        {"debug.gauge.mesh_mib", "mesh MiB"},
        {"debug.gauge.far_map_mib", "far map MiB"},
        {"debug.gauge.horizon_mib", "horizon MiB"},
        {"debug.gauge.animated_models", "animated models"},
        {"debug.gauge.textures", "textures"},
        {"debug.gauge.audio_buffers", "sounds"},
        {"debug.gauge.debris", "debris"},
        {"debug.gauge.vehicles", "vehicles"},
        {"debug.gauge.creatures", "creatures"},
        {"debug.gauge.particles", "particles"},
        {"debug.gauge.chunks", "chunks"},
        {"debug.gauge.chunks_pending", "pending"},
        {"debug.gauge.chunk_blocks_mib", "chunk blocks MiB"},
        {"debug.gauge.chunk_aux_mib", "chunk forms MiB"},
        {"debug.gauge.staging_mib", "staging MiB"},
        {"debug.gauge.heap_free_mib", "free heap MiB"},
    };
    for (const auto& [k, text] : texts) {
        if (k == key) return std::string(text);
    }
    return std::string(key);
}

std::vector<std::string> gauge_lines(const std::vector<std::pair<std::string_view, uint64_t>>& gauges,
                                     Translate translate) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : gauges) {
        if (std::find(std::begin(cache_gauge_exclusions), std::end(cache_gauge_exclusions), name) !=
            std::end(cache_gauge_exclusions))
            continue;
        lines.push_back(fmt::format("{} {}", translate(fmt::format("debug.gauge.{}", name)), value));
    }
    return lines;
}

std::vector<MemoryRow> memory_rows(const MemorySnapshot& s, Translate translate) {
    std::vector<MemoryRow> rows;
    const std::string heap =
        heap_counting() ? fmt::format("{} MiB", memory_mib(s.heap_live)) : translate("debug.na");
    rows.emplace_back("debug.memory", fmt::format("{} MiB · {} {} MiB · {} {}", memory_mib(s.working_set),
                                                  translate("debug.mem.commit"), memory_mib(s.commit),
                                                  translate("debug.mem.heap"), heap));
    if (s.vram) {
        rows.emplace_back("debug.mem.vram", fmt::format("{} MiB / {} MiB · {} {}", memory_mib(s.vram->used),
                                                        memory_mib(s.vram->budget), s.gpu_allocations,
                                                        translate("debug.mem.allocations")));
    } else {
        rows.emplace_back("debug.mem.vram",
                          fmt::format("{} MiB · {} {}", memory_mib(s.gpu_live), s.gpu_allocations,
                                      translate("debug.mem.allocations")));
    }
    std::string caches;
    for (const std::string& line : gauge_lines(s.gauges, translate)) {
        if (!caches.empty()) caches += " · ";
        caches += line;
    }
    if (!caches.empty()) rows.emplace_back("debug.mem.caches", std::move(caches));
    return rows;
}

std::vector<MemoryRow> memory_overlay(Translate translate) {
    return memory_rows(memory_snapshot(), translate);
}

}  // namespace mf::diag
