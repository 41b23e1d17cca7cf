#include "gpu/lights/light_field.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "base/channel.h"
#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "base/thread.h"

namespace mf::gpu {

struct LightFieldWorker {
    base::Sender<FieldRequest> requests;
    base::Receiver<FieldAnswer> answers;
};

namespace {

constexpr int32_t kChunk = world::kChunkSize;
constexpr uint32_t kOpaqueWord = 0xFFFFFFFFu;

float srgb_to_linear(uint8_t v) {
    const float c = static_cast<float>(v) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

bool in_grid(int32_t x, int32_t y, int32_t z) {
    return x >= 0 && x < kFieldX && y >= 0 && y < kFieldY && z >= 0 && z < kFieldZ;
}

constexpr std::array<glm::ivec3, 6> kNeighbours{{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

// Whether block level y of column (cx, cz) of the record blocks light: below −60 everything does,
// above the record nothing.
bool solid_at(const world::ChunkLight& light, size_t column, int32_t y) {
    if (y < -60) return true;
    const int64_t dy = int64_t(y) - light.y0;
    if (dy < 0) return true;
    const auto word = uint64_t(dy) / 64;
    if (word >= light.words_per_column) return false;
    return (light.blocking[column * light.words_per_column + word] >> (uint64_t(dy) % 64)) & 1u;
}

// Sunlight reaching the centre of cell c along the sun: 0 when something opaque is in the way.
float sun_visibility(const std::vector<uint8_t>& opaque, const std::vector<float>& occluder, glm::ivec3 c,
                     const glm::vec3& sun) {
    glm::ivec3 step;
    glm::vec3 delta, t_max;
    for (int a = 0; a < 3; ++a) {
        step[a] = sun[a] < 0.0f ? -1 : 1;
        delta[a] = 1.0f / std::max(std::abs(sun[a]), 0.000001f);
        t_max[a] = 0.5f * delta[a];
    }
    float light = 1.0f;
    for (int counted = 0; counted < 96;) {
        int axis;
        if (t_max.x < t_max.y && t_max.x < t_max.z)
            axis = 0;
        else if (t_max.y < t_max.z)
            axis = 1;
        else
            axis = 2;
        c[axis] += step[axis];
        t_max[axis] += delta[axis];
        if (!in_grid(c.x, c.y, c.z)) break;
        const size_t i = field_index(c.x, c.y, c.z);
        if (opaque[i]) return 0.0f;
        light *= 1.0f - 0.22f * occluder[i];
        ++counted;
    }
    return light < 0.02f ? 0.0f : light;
}

}  // namespace

glm::ivec3 light_field_base(const glm::vec3& eye) {
    auto down4 = [](float v) { return base::floor_div(base::floor_to<int32_t>(v), 4) * 4; };
    return {down4(eye.x), down4(eye.y), down4(eye.z)};
}

glm::ivec3 light_field_origin(const glm::ivec3& base) {
    return base - glm::ivec3(20, 15, 20);
}

FieldAnswer compute_light_field(const FieldRequest& rq) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> opaque(kFieldCells, 1), water(kFieldCells, 0), sky(kFieldCells, 0), lamp(kFieldCells, 0);
    std::vector<float> occluder(kFieldCells, 0.0f);
    std::vector<glm::vec3> albedo(kFieldCells, glm::vec3(0.3f, 0.28f, 0.26f)), bounce(kFieldCells, glm::vec3(0.0f));
    const glm::ivec3 o = rq.origin;

    // 1. Occluders.
    for (const auto& v : rq.occluders) {
        const float x0 = v[0], y0 = v[1], z0 = v[2], y1 = v[3], r = v[4];
        if (!(r > 0.0f)) continue;
        const float mid = 0.5f * (y0 + y1), half = std::max(0.5f * (y1 - y0), 0.5f);
        const int32_t ax = std::max(0, int32_t(std::floor(x0 - r)) - o.x), bx = std::min(kFieldX - 1, int32_t(std::floor(x0 + r)) - o.x);
        const int32_t ay = std::max(0, int32_t(std::floor(mid - half)) - o.y), by = std::min(kFieldY - 1, int32_t(std::floor(mid + half)) - o.y);
        const int32_t az = std::max(0, int32_t(std::floor(z0 - r)) - o.z), bz = std::min(kFieldZ - 1, int32_t(std::floor(z0 + r)) - o.z);
        for (int32_t z = az; z <= bz; ++z)
            for (int32_t y = ay; y <= by; ++y)
                for (int32_t x = ax; x <= bx; ++x) {
                    const float dx = (float(o.x + x) + 0.5f - x0) / r, dz = (float(o.z + z) + 0.5f - z0) / r;
                    const float dy = (float(o.y + y) + 0.5f - mid) / half;
                    const float q = dx * dx + dz * dz + dy * dy;
                    if (q < 1.0f) {
                        float& c = occluder[field_index(x, y, z)];
                        c = std::max(c, std::min((1.0f - q) * 1.25f, 1.0f));
                    }
                }
    }

    // 2. Columns: opaque cells, the sky straight down to the column's height, surface colours.
    std::map<world::ChunkKey, const world::ChunkLight*> by_key;
    for (const FieldChunk& c : rq.chunks)
        by_key[c.key] = &c.light;
    for (int32_t z = 0; z < kFieldZ; ++z)
        for (int32_t x = 0; x < kFieldX; ++x) {
            const int32_t wx = o.x + x, wz = o.z + z;
            const auto it = by_key.find({base::floor_div(wx, kChunk), base::floor_div(wz, kChunk)});
            if (it == by_key.end()) continue;
            const world::ChunkLight& light = *it->second;
            const int64_t lx = int64_t(wx) - light.x0, lz = int64_t(wz) - light.z0;
            if (lx < 0 || lx >= 26 || lz < 0 || lz >= 26) continue;
            const auto column = size_t(lz * 26 + lx);
            const int32_t h = light.ceilings[column];
            const auto& srgb = light.column_colors[column];
            const glm::vec3 colour(srgb_to_linear(srgb[0]), srgb_to_linear(srgb[1]), srgb_to_linear(srgb[2]));
            float t = 1.0f;
            for (int32_t y = kFieldY - 1; y >= 0; --y) {
                const int32_t wy = o.y + y;
                const size_t i = field_index(x, y, z);
                opaque[i] = solid_at(light, column, wy) ? 1 : 0;
                if (!opaque[i]) {
                    t *= 1.0f - 0.22f * occluder[i];
                    if (wy >= h) sky[i] = uint8_t(std::lround(t * 255.0f));
                } else if (wy >= h - 3) {
                    albedo[i] = colour;
                }
            }
        }

    // 3. Sky spreading into overhangs and cave mouths.
    std::vector<uint8_t> spread = sky;
    for (int pass = 0; pass < 13; ++pass) {
        for (int32_t z = 1; z < kFieldZ - 1; ++z)
            for (int32_t y = 1; y < kFieldY - 1; ++y)
                for (int32_t x = 1; x < kFieldX - 1; ++x) {
                    const size_t i = field_index(x, y, z);
                    if (opaque[i] || sky[i] == 255) {
                        spread[i] = sky[i];
                        continue;
                    }
                    float sum = 0.0f, m = 0.0f;
                    for (const glm::ivec3& d : kNeighbours) {
                        const float n = sky[field_index(x + d.x, y + d.y, z + d.z)];
                        sum += n;
                        m = std::max(m, n);
                    }
                    float s = (sum + 35.0f * m) / 44.0f;
                    if (occluder[i] > 0.0f) s = std::max(0.0f, (1.0f - 0.22f * occluder[i]) * s);
                    spread[i] = std::max(sky[i], uint8_t(std::min(s, 255.0f)));
                }
        std::swap(sky, spread);
    }

    // 4. Sunlight bounced off lit faces.
    if (rq.sun.y > 0.02f) {
        for (int32_t z = 0; z < kFieldZ; ++z)
            for (int32_t y = 0; y < kFieldY; ++y)
                for (int32_t x = 0; x < kFieldX; ++x) {
                    const size_t i = field_index(x, y, z);
                    if (opaque[i]) continue;
                    std::optional<float> seen;
                    for (const glm::ivec3& d : kNeighbours) {
                        const glm::ivec3 n(x + d.x, y + d.y, z + d.z);
                        if (!in_grid(n.x, n.y, n.z) || !opaque[field_index(n.x, n.y, n.z)]) continue;
                        const float f = -(float(d.x) * rq.sun.x + float(d.y) * rq.sun.y + float(d.z) * rq.sun.z);
                        if (f <= 0.0f) continue;
                        if (!seen) seen = sun_visibility(opaque, occluder, {x, y, z}, rq.sun);
                        if (*seen <= 0.0f) break;
                        bounce[i] = glm::min(bounce[i] + *seen * f * albedo[field_index(n.x, n.y, n.z)], glm::vec3(1.0f));
                    }
                }
        std::vector<glm::vec3> next = bounce;
        for (int pass = 0; pass < 6; ++pass) {
            for (int32_t z = 1; z < kFieldZ - 1; ++z)
                for (int32_t y = 1; y < kFieldY - 1; ++y)
                    for (int32_t x = 1; x < kFieldX - 1; ++x) {
                        const size_t i = field_index(x, y, z);
                        if (opaque[i]) {
                            next[i] = bounce[i];
                            continue;
                        }
                        glm::vec3 sum(0.0f), m(0.0f);
                        for (const glm::ivec3& d : kNeighbours) {
                            const size_t j = field_index(x + d.x, y + d.y, z + d.z);
                            if (opaque[j]) continue;
                            sum += bounce[j];
                            m = glm::max(m, bounce[j]);
                        }
                        const glm::vec3 s = (30.0f * m + sum) / 44.0f * (1.0f - 0.22f * occluder[i]);
                        next[i] = glm::max(bounce[i], s);
                    }
            std::swap(bounce, next);
        }
    }

    // 6. Lamps, spread breadth first one level per block.
    FieldStats stats;
    std::deque<glm::ivec3> queue;
    for (const LampSource& s : rq.lamps) {
        const glm::ivec3 c = glm::clamp(s.cell, glm::ivec3(0), glm::ivec3(kFieldX - 1, kFieldY - 1, kFieldZ - 1));
        const glm::ivec3 moved = glm::abs(c - s.cell);
        const int32_t level = int32_t(s.level) - (moved.x + moved.y + moved.z);
        if (level <= 0) continue;
        const size_t i = field_index(c.x, c.y, c.z);
        if (c != s.cell && opaque[i]) continue;
        if (lamp[i] < level) {
            lamp[i] = uint8_t(level);
            queue.push_back(c);
        }
    }
    while (!queue.empty()) {
        const glm::ivec3 c = queue.front();
        queue.pop_front();
        ++stats.lamp_cells;
        const int32_t k = lamp[field_index(c.x, c.y, c.z)];
        if (k <= 1) continue;
        for (const glm::ivec3& d : kNeighbours) {
            const glm::ivec3 n = c + d;
            if (!in_grid(n.x, n.y, n.z)) continue;
            const size_t j = field_index(n.x, n.y, n.z);
            if (opaque[j] || lamp[j] >= k - 1) continue;
            lamp[j] = uint8_t(k - 1);
            queue.push_back(n);
        }
    }

    // 7. Packing.
    FieldAnswer answer;
    answer.bytes.assign(kFieldBytes, 0);
    uint8_t* bytes = answer.bytes.data();
    double sky_sum = 0.0, bounce_sum = 0.0;
    for (size_t i = 0; i < kFieldCells; ++i) {
        if (occluder[i] > 0.0f) ++stats.occluded_cells;
        bytes[kFieldLampOffset + i] = uint8_t(std::min(int(lamp[i]) * 17, 255));
        if (opaque[i]) {
            bytes[kFieldOpaqueOffset + i / 8] |= uint8_t(1u << (i % 8));
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = 0xFF;
            continue;
        }
        if (water[i]) bytes[kFieldWaterOffset + i / 8] |= uint8_t(1u << (i % 8));
        const glm::vec3 c = glm::clamp(bounce[i], 0.0f, 1.0f);
        for (int b = 0; b < 3; ++b)
            bytes[i * 4 + b] = uint8_t(std::lround(c[b] * 254.0f));
        bytes[i * 4 + 3] = sky[i];
        ++stats.open_cells;
        if (sky[i] > 0) ++stats.sky_cells;
        const float lum = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        if (lum > 0.004f) ++stats.bounce_cells;
        sky_sum += sky[i] / 255.0;
        bounce_sum += lum;
    }
    if (stats.open_cells > 0) {
        stats.mean_sky = float(sky_sum / double(stats.open_cells));
        stats.mean_bounce = float(bounce_sum / double(stats.open_cells));
    }
    stats.compute_ms =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    answer.base = rq.base;
    answer.light_key = rq.light_key;
    answer.occluder_key = rq.occluder_key;
    answer.sun = rq.sun;
    answer.stats = stats;
    return answer;
}

namespace {

void light_field_worker(base::Receiver<FieldRequest> requests, base::Sender<FieldAnswer> answers) {
    for (;;) {
        auto rq = requests.recv();
        if (!rq) return;
        // Only the newest waiting request is worth computing.
        while (auto newer = requests.try_recv())
            rq = std::move(*newer);
        if (!answers.send(compute_light_field(*rq))) return;
    }
}

void start_worker(LightField& field) {
    auto [request_tx, request_rx] = base::unbounded<FieldRequest>();
    auto [answer_tx, answer_rx] = base::unbounded<FieldAnswer>();
    auto thread = spawn_named("light-field", [rx = std::move(request_rx), tx = std::move(answer_tx)]() mutable {
        light_field_worker(std::move(rx), std::move(tx));
    });
    if (!thread) panic("light field thread");
    thread->detach();
    field.worker = std::make_shared<LightFieldWorker>(LightFieldWorker{std::move(request_tx), std::move(answer_rx)});
}

bool answers_last(const FieldAnswer& a, const LightField::Sent& s) {
    return a.base == s.base && a.light_key == s.light_key && a.occluder_key == s.occluder_key && a.sun == s.sun;
}

void take_answer(LightField& field, FieldAnswer a) {
    if (field.last && answers_last(a, *field.last)) field.last->answered = true;
    field.current = std::move(a);
    ++field.generation;
}

FieldRequest build_request(const LightField& field, const std::map<world::ChunkKey, ChunkGpu>& chunks,
                           const glm::ivec3& base, uint64_t light_key, const glm::vec3& sun,
                           std::span<const glm::ivec3> extra) {
    FieldRequest rq;
    rq.base = base;
    rq.origin = light_field_origin(base);
    rq.light_key = light_key;
    rq.occluder_key = field.occluders.key;
    rq.occluders = field.occluders.lights;
    rq.sun = sun;
    const int32_t kx0 = base::floor_div(base.x - 20, kChunk), kx1 = base::floor_div(base.x + 19, kChunk);
    const int32_t kz0 = base::floor_div(base.z - 20, kChunk), kz1 = base::floor_div(base.z + 19, kChunk);
    for (const auto& [key, chunk] : chunks) {
        if (key.cx >= kx0 && key.cx <= kx1 && key.cz >= kz0 && key.cz <= kz1) rq.chunks.push_back({key, chunk.light});
        // Lamps of the chunks within 40 blocks of the base.
        const float x0 = float(key.cx * kChunk), z0 = float(key.cz * kChunk);
        const float dx = std::max({x0 - float(base.x), 0.0f, float(base.x) - (x0 + kChunk)});
        const float dz = std::max({z0 - float(base.z), 0.0f, float(base.z) - (z0 + kChunk)});
        if (dx * dx + dz * dz > 40.0f * 40.0f) continue;
        for (const world::LampLight& l : chunk.light.lamps)
            rq.lamps.push_back({glm::ivec3(l.cell[0], l.cell[1], l.cell[2]) - rq.origin, lamp_level(l)});
    }
    for (const glm::ivec3& cell : extra) rq.lamps.push_back({cell - rq.origin, 15});
    return rq;
}

}  // namespace

uint8_t lamp_level(const world::LampLight&) {
    return 15;
}

void update_light_field(LightField& field, const std::map<world::ChunkKey, ChunkGpu>& chunks,
                        const glm::vec3& eye, uint64_t light_key, const glm::vec3& sun, double now,
                        std::span<const glm::ivec3> extra) {
    // The extra lights count as part of the light key, so that moving one asks for a new field.
    for (const glm::ivec3& c : extra)
        light_key = base::hash64(base::hash64(light_key ^ 0x6c616d70ull, c.x, c.z), c.y, 0);
    if (!field.worker) start_worker(field);
    LightFieldWorker& w = *field.worker;
    std::optional<FieldAnswer> newest;
    while (auto a = w.answers.try_recv())
        newest = std::move(*a);
    if (newest) take_answer(field, std::move(*newest));

    const glm::ivec3 base = light_field_base(eye);
    bool send = !field.last || field.last->base != base;
    if (!send && field.last->answered && (field.settle || now - field.last->time >= 0.1))
        send = field.last->light_key != light_key || field.last->occluder_key != field.occluders.key ||
               glm::dot(field.last->sun, sun) < 0.99966f;
    if (send) {
        FieldRequest rq = build_request(field, chunks, base, light_key, sun, extra);
        field.last = LightField::Sent{base, light_key, field.occluders.key, sun, now, false};
        if (!w.requests.send(std::move(rq))) panic("light field thread");
    }

    const auto far_from = [&](const glm::ivec3& b) {
        const glm::ivec3 d = glm::abs(b - base);
        return d.x >= 21 || d.y >= 21 || d.z >= 21;
    };
    if (!field.current || far_from(field.current->base) || (field.settle && !field.last->answered)) {
        while (auto a = w.answers.recv()) {
            const bool wanted = answers_last(*a, *field.last);
            if (wanted) {
                take_answer(field, std::move(*a));
                break;
            }
        }
    }

    const bool lit = field.current && field.current->stats.open_cells > 0;
    field.blend = lit ? std::min(field.blend + 0.25f, 1.0f) : 0.0f;
    if (field.blend_override) field.blend = *field.blend_override;
}

namespace {

std::optional<size_t> cell_of(const LightField& field, const glm::vec3& p) {
    if (!field.current || field.current->bytes.size() < kFieldBytes) return std::nullopt;
    const glm::ivec3 o = light_field_origin(field.current->base);
    const glm::ivec3 c(base::floor_to<int32_t>(p.x) - o.x, base::floor_to<int32_t>(p.y) - o.y,
                       base::floor_to<int32_t>(p.z) - o.z);
    if (!in_grid(c.x, c.y, c.z)) return std::nullopt;
    const size_t i = field_index(c.x, c.y, c.z);
    const uint8_t* w = &field.current->bytes[i * 4];
    if (w[0] == 0xFF && w[1] == 0xFF && w[2] == 0xFF && w[3] == 0xFF) return std::nullopt;
    return i;
}

}  // namespace

std::optional<glm::vec4> light_field_sample(const LightField& field, const glm::vec3& p) {
    const auto i = cell_of(field, p);
    if (!i) return std::nullopt;
    const uint8_t* w = &field.current->bytes[*i * 4];
    return glm::vec4(w[0] / 254.0f, w[1] / 254.0f, w[2] / 254.0f, w[3] / 255.0f);
}

std::optional<uint8_t> light_field_lamp(const LightField& field, const glm::vec3& p) {
    const auto i = cell_of(field, p);
    if (!i) return std::nullopt;
    return field.current->bytes[kFieldLampOffset + *i];
}

}  // namespace mf::gpu
