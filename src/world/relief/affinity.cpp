#include "world/relief/affinity.h"

#include <cmath>

namespace mf::world {
namespace {

float sm(float u) {
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return u * u * (3.0f - 2.0f * u);
}

}  // namespace

float archetype_affinity(uint8_t archetype, float warmth, float wetness, float highland) {
    const auto G = [&](float a0, float b0, float w) {
        const float da = warmth - a0, db = wetness - b0;
        return std::exp(-(da * da + db * db) / w);
    };
    const float S = sm((highland - 0.45f) / 0.3f);
    const float T = 1.0f - sm((warmth - 0.3f) / 0.19999999f);
    switch (archetype) {
        case 0:
            return 1.6f * S + 0.25f * G(0.3f, 0.5f, 0.08f);
        case 1:
            return 1.6f * G(0.93f, 0.47f, 0.02f);
        case 2:
            return (1.0f - S) * 0.9f * G(0.55f, 0.45f, 0.05f) + 0.15f;
        case 3:
            return 0.1f + 0.45f * sm((warmth - 0.4f) / 0.29999998f) * sm((highland - 0.5f) / 0.3f);
        case 4:
            return 0.9f * G(0.2f, 0.7f, 0.03f) + 0.3f * S * T;
        case 5:
            return (1.0f - S) * 0.8f * G(0.55f, 0.65f, 0.05f) + 0.1f;
        case 6:
            return 0.6f * G(0.75f, 0.35f, 0.04f) + 0.3f * S * sm((warmth - 0.5f) / 0.19999999f);
        case 7:
            return 1.6f * G(0.88f, 0.16f, 0.02f);
        case 8:
            return 0.6f * G(0.55f, 0.65f, 0.03f) + 0.3f * S * G(0.6f, 0.6f, 0.08f);
        case 9:
            return 1.2f * S * T + 0.5f * G(0.1f, 0.5f, 0.04f);
        case 10:
            return 0.9f * G(0.72f, 0.94f, 0.03f) + 0.05f;
        case 11:
            return (1.0f - S) * 0.7f * G(0.55f, 0.55f, 0.06f) + 0.2f;
        case 12:
            return 0.5f * G(0.5f, 0.6f, 0.06f) + 0.1f;
        case 13:
            return 0.5f * G(0.62f, 0.7f, 0.05f) + 0.1f;
        case 14:
            return 0.6f * G(0.6f, 0.72f, 0.05f) + 0.08f + 0.3f * S * G(0.5f, 0.7f, 0.08f);
        case 15:
            return G(0.85f, 0.3f, 0.02f);
        case 16:
            return 0.7f * G(0.75f, 0.8f, 0.03f);
        case 17:
            return 0.9f * G(0.85f, 0.85f, 0.03f) + 0.3f * S * sm((warmth - 0.6f) / 0.19999999f);
        case 18:
            return 0.6f * G(0.9f, 0.9f, 0.02f);
        case 19:
            return 0.5f * G(0.8f, 0.75f, 0.03f);
        case 20:
            return S * T + 0.3f * G(0.15f, 0.55f, 0.04f);
        case 21:
            return 1.2f * G(0.92f, 0.1f, 0.02f);
        case 22:
            return 0.6f * G(0.8f, 0.15f, 0.02f);
        case 23:
            return (1.0f - S) * 0.8f * G(0.45f, 0.25f, 0.04f);
        case 24:
            return 0.5f * G(0.5f, 0.6f, 0.05f) + 0.2f * S;
        case 25:
            return (1.0f - S) * 0.6f * G(0.6f, 0.9f, 0.03f);
        case 26:
            return (1.0f - S) * 0.7f * G(0.65f, 0.92f, 0.03f);
        case 27:
            return 0.6f * G(0.85f, 0.55f, 0.03f);
        case 28:
            return 0.4f * G(0.55f, 0.6f, 0.06f) + 0.08f;
        case 29:
            return (1.0f - S) * 0.6f * G(0.5f, 0.45f, 0.05f) + 0.1f;
        case 30:
            return (1.0f - S) * 0.6f * G(0.25f, 0.55f, 0.04f);
        case 31:
            return 0.9f * G(0.85f, 0.35f, 0.02f);
        case 32:
            return 0.25f * sm(4.0f * (warmth - 0.45f)) * sm((highland - 0.4f) / 0.29999998f);
        case 33:
            return T * (0.3f * S + 0.8f * G(0.2f, 0.6f, 0.05f));
        default:
            return 0.0f;
    }
}

}  // namespace mf::world
