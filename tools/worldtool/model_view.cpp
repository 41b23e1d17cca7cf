#include "model_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vector_relational.hpp>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "base/files.h"
#include "diag/timing.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/spacecraft/layout/craft_frame.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "gpu/models/model_geometry.h"
#include "models/animated.h"
#include "models/creatures/beasts.h"
#include "models/creatures/legion.h"
#include "models/creatures/legion_tiles.h"
#include "models/creatures/pets.h"
#include "models/posed_part.h"
#include "models/posing.h"
#include "models/reparent.h"
#include "models/rig.h"
#include "models/shapes.h"
#include "models/trees/tree_bake.h"
#include "png_write.h"
#include "world/towns/block_shape.h"
#include "world/trees/tree_models.h"

namespace mf::tools {

namespace {

struct Vertex {
    glm::vec3 p;
    glm::vec3 n;
    glm::vec3 colour;
};
struct Group {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

// The colour a vertex shows: its plain shade, or the creature tile under its texture coordinates.
glm::vec3 vertex_colour(const models::ShapeVertex& v, const std::vector<uint8_t>* tile) {
    if (tile) {
        const int x = std::clamp(int(v.uv[0] * 512.0f), 0, 511),
                  y = std::clamp(int(v.uv[1] * 512.0f), 0, 511);
        const uint8_t* p = tile->data() + (size_t(y) * 512 + size_t(x)) * 4;
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    if (v.shade[0] < -0.5f) {
        // A tree-page code: bark pages first, then leaves; the fraction is the baked shade.
        const float code = -v.shade[0];
        const float shade = 1.0f - std::min(0.66f, (code - std::round(code)) / 0.45f / 0.99f * 0.66f);
        const bool bark = std::round(code) <= 18.0f;
        return (bark ? glm::vec3(0.40f, 0.29f, 0.18f) : glm::vec3(0.24f, 0.45f, 0.16f)) * shade;
    }
    if (v.shade[0] < 0.0f) return glm::vec3(0.8f);
    return glm::clamp(glm::vec3(v.shade[0], v.shade[1], v.shade[2]), 0.0f, 1.0f);
}

Group placed_shape(const std::string& name, const models::OrganicShape& s, const glm::mat4& m,
                   const std::vector<uint8_t>* tile) {
    Group g{name, {}, s.indices};
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    for (const auto& v : s.vertices) {
        const glm::vec3 p = glm::vec3(m * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f));
        glm::vec3 n = nm * glm::vec3(v.normal[0], v.normal[1], v.normal[2]);
        if (glm::length(n) > 0.0f) n = glm::normalize(n);
        g.vertices.push_back({p, n, vertex_colour(v, tile)});
    }
    return g;
}

bool write_obj(const std::vector<Group>& groups, const std::string& path) {
    std::ostringstream f;
    f << "# worldtool model\n";
    uint32_t base = 1;
    for (const Group& g : groups) {
        f << "o " << g.name << "\n";
        for (const Vertex& v : g.vertices)
            f << "v " << v.p.x << " " << v.p.y << " " << v.p.z << " " << v.colour.r << " " << v.colour.g
              << " " << v.colour.b << "\n";
        for (const Vertex& v : g.vertices)
            f << "vn " << v.n.x << " " << v.n.y << " " << v.n.z << "\n";
        for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
            f << "f";
            for (int k = 0; k < 3; ++k)
                f << " " << base + g.indices[i + size_t(k)] << "//" << base + g.indices[i + size_t(k)];
            f << "\n";
        }
        base += uint32_t(g.vertices.size());
    }
    const std::string text = std::move(f).str();
    return mf::base::write_file_atomic(path, mf::base::raw_bytes(text)).has_value();
}

// A small z-buffered rasteriser: the model seen from the front left and above, lit from the sun.
RgbImage preview(const std::vector<Group>& groups, int side = 512,
                 std::optional<std::pair<glm::vec3, glm::vec3>> frame = std::nullopt) {
    const int W = side, H = side;
    RgbImage img{W, H, std::vector<uint8_t>(size_t(W) * H * 3)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &img.pixels[(size_t(y) * W + size_t(x)) * 3];
            p[0] = uint8_t(150 + y * 60 / H);
            p[1] = uint8_t(175 + y * 50 / H);
            p[2] = 205;
        }
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const auto& g : groups)
        for (const auto& v : g.vertices) {
            lo = glm::min(lo, v.p);
            hi = glm::max(hi, v.p);
        }
    if (frame) std::tie(lo, hi) = *frame;
    if (lo.x > hi.x) return img;
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.01f);
    const glm::vec3 eye = centre + glm::normalize(glm::vec3(-0.9f, 0.55f, -1.3f)) * radius * 3.2f;
    const glm::mat4 view = glm::lookAt(eye, centre, {0.0f, 1.0f, 0.0f});
    const glm::mat4 proj = glm::perspective(glm::radians(38.0f), 1.0f, radius * 0.1f, radius * 10.0f);
    const glm::mat4 vp = proj * view;
    const glm::vec3 sun = glm::normalize(glm::vec3(-0.4f, 0.8f, -0.5f));
    std::vector<float> depth(size_t(W) * H, 1e30f);
    for (const auto& g : groups) {
        std::vector<glm::vec3> s(g.vertices.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const glm::vec4 c = vp * glm::vec4(g.vertices[i].p, 1.0f);
            s[i] = {(c.x / c.w * 0.5f + 0.5f) * W, (0.5f - c.y / c.w * 0.5f) * H, c.w};
        }
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const uint32_t ia = g.indices[t], ib = g.indices[t + 1], ic = g.indices[t + 2];
            const glm::vec3 a = s[ia], b = s[ib], c = s[ic];
            if (a.z <= 0 || b.z <= 0 || c.z <= 0) continue;
            const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::abs(area) < 1e-9f) continue;
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
            const int x1 = std::min(W - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
            const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
            const int y1 = std::min(H - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    const float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                    const float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                    float& d = depth[size_t(y) * W + size_t(x)];
                    if (z >= d) continue;
                    d = z;
                    const Vertex &va = g.vertices[ia], &vb = g.vertices[ib], &vc = g.vertices[ic];
                    glm::vec3 n = va.n * w0 + vb.n * w1 + vc.n * w2;
                    if (glm::length(n) > 0.0f) n = glm::normalize(n);
                    // Two-sided cards: face the normal toward the eye.
                    const glm::vec3 pos = va.p * w0 + vb.p * w1 + vc.p * w2;
                    if (glm::dot(n, eye - pos) < 0.0f) n = -n;
                    const float light = 0.35f + 0.65f * std::max(0.0f, glm::dot(n, sun));
                    const glm::vec3 col = (va.colour * w0 + vb.colour * w1 + vc.colour * w2) * light;
                    uint8_t* p = &img.pixels[(size_t(y) * W + size_t(x)) * 3];
                    for (int k = 0; k < 3; ++k)
                        p[k] = uint8_t(std::clamp(col[k], 0.0f, 1.0f) * 255.0f + 0.5f);
                }
            }
        }
    }
    return img;
}

// The rig measures of a model: the walk stride of each leg's lowest bone, the "body" bone's flag,
// the bones it shares by name with the player model, and for the player model the distance from
// the fists to the throat with the shown pose standing in for the weightless one.
void print_rig_measures(const models::Model& model, const models::Clip& clip,
                        const std::vector<glm::mat4>& bones) {
    const models::Clip* walk = models::find_clip(model, "walk");
    const auto has_bone = [&](const std::string& name) {
        return std::any_of(model.bones.begin(), model.bones.end(),
                           [&](const auto& b) { return b.name == name; });
    };
    for (size_t b = 0; b < model.bones.size(); ++b) {
        const std::string& name = model.bones[b].name;
        const bool foot = name.ends_with("_shin") ||
                          (name.ends_with("_leg") && !has_bone(name.substr(0, name.size() - 4) + "_shin"));
        if (!walk || !foot || !models::bone_shape_id(model, b)) continue;
        std::printf("stride %s (walk): %.3f blocks a clip\n", name.c_str(),
                    double(models::clip_ground_stride(model, *walk, b)));
    }
    const auto body = models::body_bone_flags(model, 0, model.bones.size());
    const models::Model& player = models::animated_model("ranger");
    std::vector<std::string> shared;
    for (const auto& bone : model.bones)
        for (const auto& other : player.bones)
            if (bone.name == other.name && std::find(shared.begin(), shared.end(), bone.name) == shared.end())
                shared.push_back(bone.name);
    const auto pairs = models::pair_bones_by_name(shared, model, player);
    std::vector<uint8_t> paired(model.bones.size(), 0);
    for (const auto& [a, b] : pairs)
        paired[a] = 1;
    const auto marked = models::union_bone_flags(body, paired);
    std::printf("bones shared with ranger: %zu; marked with the body bone: %zu of %zu\n", pairs.size(),
                size_t(std::count(marked.begin(), marked.end(), uint8_t{1})), marked.size());
    const models::RigEntry entry{model.id, {}, {}};
    std::printf("rig table entries re-keyed by model: %zu\n",
                models::rekey_by_model(std::span(&entry, 1)).size());
    if (&model == &player)
        std::printf("fists to throat (%s pose): %.3f blocks\n", clip.name.c_str(),
                    double(models::fists_to_throat(player, bones)));
}

// The model's shaped bones posed by `clip` at time t, in model space.
std::vector<Group> posed_groups(const models::Model& model, const models::Clip& clip, float t,
                                const std::vector<uint8_t>* tile) {
    const models::ShapeAtlas& atlas = models::shape_atlas();
    const auto bones =
        models::pose_world_matrices(model, models::sample_clip(model, clip, t), glm::mat4(1.0f));
    std::vector<Group> groups;
    for (size_t b = 0; b < model.bones.size(); ++b) {
        const auto id = models::bone_shape_id(model, b);
        if (!id || *id == 0 || *id > atlas.shapes.size()) continue;
        groups.push_back(placed_shape(model.bones[b].name, atlas.shapes[*id - 1], bones[b], tile));
    }
    return groups;
}

// `frames` poses across the clip side by side, all seen by one camera: a looping clip's frames
// split its cycle evenly, a one-shot's run from its start to its end.
int run_pose_strip(const models::Model& model, const models::Clip& clip, uint32_t frames,
                   const std::string& out) {
    std::optional<std::vector<uint8_t>> tile;
    if (model.legion) tile = models::read_legion_tile(model.material);
    const bool loops = clip.mode == 0 && clip.length > 0.0f;
    std::vector<std::vector<Group>> poses;
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (uint32_t k = 0; k < frames; ++k) {
        const float t = loops ? clip.length * float(k) / float(frames)
                              : clip.length * float(k) / float(std::max(frames - 1, 1u));
        poses.push_back(posed_groups(model, clip, t, tile ? &*tile : nullptr));
        for (const auto& g : poses.back())
            for (const auto& v : g.vertices) {
                lo = glm::min(lo, v.p);
                hi = glm::max(hi, v.p);
            }
        std::printf("frame %u: %s at %.3f s\n", k, clip.name.c_str(), double(t));
    }
    const int side = 256;
    RgbImage strip{side * int(frames), side, std::vector<uint8_t>(size_t(side) * side * 3 * frames)};
    for (uint32_t k = 0; k < frames; ++k) {
        const RgbImage one = preview(poses[k], side, std::pair{lo, hi});
        for (int y = 0; y < side; ++y)
            std::copy_n(&one.pixels[size_t(y) * side * 3], size_t(side) * 3,
                        &strip.pixels[(size_t(y) * side * frames + size_t(k) * side) * 3]);
    }
    if (auto written = write_png(strip, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
        return 1;
    }
    std::printf("%s: %u frames of %s %s\n", out.c_str(), frames, model.id.c_str(), clip.name.c_str());
    return 0;
}

int write_groups(const std::vector<Group>& groups, const ModelViewRequest& request, const std::string& out);

// The model as the pet of an owner who walks at 3 m/s along its heading for `time` seconds from
// `at`, a frame every 1/60 s; the pet glows with six sparkles.
int run_pet_view(const models::Model& model, const ModelViewRequest& request, const std::string& out) {
    models::PetLook look;
    look.modele = model.id;
    look.repos = "idle";
    look.marche = "walk";
    look.course = "run";
    look.lueur = models::PetGlow{"#ffc040", 6};
    models::PetState state;
    models::PetOwner owner{0.0f, request.at, glm::radians(request.yaw_degrees)};
    const glm::vec3 ahead{std::sin(owner.yaw), 0.0f, -std::cos(owner.yaw)};
    std::vector<models::PosedPart> parts;
    const int frames = std::max(0, int(std::lround(request.time * 60.0f)));
    for (int f = 0; f <= frames; ++f) {
        owner.clock = float(f) / 60.0f;
        owner.position = request.at + ahead * (3.0f * owner.clock);
        parts.clear();
        models::draw_pet(state, look, owner, owner.position, parts);
    }
    const models::ShapeAtlas& atlas = models::shape_atlas();
    const models::OrganicShape cube = gpu::unit_cube_shape();
    std::optional<std::vector<uint8_t>> tile;
    if (model.legion) tile = models::read_legion_tile(model.material);
    std::vector<Group> groups;
    for (size_t i = 0; i < parts.size(); ++i) {
        const models::PosedPart& p = parts[i];
        if (p.shape == 0)
            groups.push_back(placed_shape("sparkle_" + std::to_string(i), cube, p.model, nullptr));
        else if (p.shape <= atlas.shapes.size())
            groups.push_back(placed_shape("part_" + std::to_string(i), atlas.shapes[p.shape - 1], p.model,
                                          tile ? &*tile : nullptr));
    }
    std::printf("%s as a pet: at (%.2f, %.2f, %.2f), speed %.2f m/s, owner at (%.2f, %.2f, %.2f)\n",
                model.id.c_str(), double(state.position.x), double(state.position.y),
                double(state.position.z), double(state.speed), double(owner.position.x),
                double(owner.position.y), double(owner.position.z));
    return write_groups(groups, request, out);
}

}  // namespace

// One tree model baked alone: its shapes in a copy of the atlas get the mesh bake, then one
// variant's meshes are made; the whole tree and levels 1 to 3 stand side by side along +x.
int run_tree_bake_view(const models::Model& model, const ModelViewRequest& request, const std::string& out) {
    if (!model.id.starts_with("tree-")) {
        std::fprintf(stderr, "worldtool: %s is not a tree model\n", model.id.c_str());
        return 2;
    }
    // The atlas as it stands before the tree bakes, so that the model's own shapes are baked once.
    std::vector<models::OrganicShape> shapes =
        models::assemble_shape_atlas(models::embedded_atlas_sources(), models::TreeBakes{}).shapes;
    static std::vector<models::Model> archive;
    archive = {model};
    models::tree_bakes(archive).bake_tree_meshes(shapes);
    const auto v = uint8_t(request.tree_variant);
    const models::TreeVariantMeshes baked = models::build_tree_variant_meshes(shapes, model, v);
    const auto errors = models::tree_lod_errors_of(model.id, v);
    float width = 0.0f;
    for (const auto& p : baked.whole.vertices)
        width = std::max({width, std::abs(p.position[0]), std::abs(p.position[2])});
    std::vector<Group> groups;
    groups.push_back(placed_shape("whole", baked.whole, glm::mat4(1.0f), nullptr));
    for (int k = 0; k < 3; ++k) {
        const glm::mat4 at =
            glm::translate(glm::mat4(1.0f), glm::vec3(2.2f * width * float(k + 1), 0.0f, 0.0f));
        groups.push_back(placed_shape("level_" + std::to_string(k + 1), baked.lods[size_t(k)], at, nullptr));
    }
    std::printf(
        "%s variant %u: whole %zu triangles; levels %zu, %zu, %zu triangles; errors %.4f, %.4f, %.4f m\n",
        model.id.c_str(), unsigned(v), baked.whole.indices.size() / 3, baked.lods[0].indices.size() / 3,
        baked.lods[1].indices.size() / 3, baked.lods[2].indices.size() / 3, double(errors[0]),
        double(errors[1]), double(errors[2]));
    // The root's cut samples of the species drawn with this model, as the game keeps them.
    for (const world::TreeModel& row : world::tree_models()) {
        if (row.model->id != model.id) continue;
        const std::vector<models::QuadSample>& samples =
            world::variant_summaries()[size_t(&row - world::tree_models().data())][v];
        size_t trunk = 0, low = 0, quads = 0;
        for (const models::QuadSample& q : samples) {
            trunk += q.trunk ? 1 : 0;
            low += q.low ? 1 : 0;
            quads += q.quads;
        }
        std::printf("root samples: %zu quads (%zu on the trunk, %zu low outside it), %zu sub-quads\n",
                    samples.size(), trunk, low, quads);
        break;
    }
    return write_groups(groups, request, out);
}

// One layout part as a box of six flat faces in its own colour, its corners placed in the world.
Group craft_box(const std::string& name, const game::LayoutPart& part, glm::vec3 at, glm::quat turn) {
    Group g{name, {}, {}};
    const glm::vec3 lo = part.min, hi = part.max;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            glm::vec3 n(0.0f);
            n[axis] = side == 0 ? -1.0f : 1.0f;
            const uint32_t first = static_cast<uint32_t>(g.vertices.size());
            for (int k = 0; k < 4; ++k) {
                glm::vec3 c;
                c[axis] = side == 0 ? lo[axis] : hi[axis];
                c[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
                c[v] = (k >= 2) ? hi[v] : lo[v];
                g.vertices.push_back({game::craft_point_to_world(at, turn, c), turn * n, part.colour});
            }
            for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                g.indices.push_back(first + i);
        }
    return g;
}

const char* part_kind_name(game::PartKind kind) {
    constexpr const char* kNames[] = {"hull",      "fixture", "door",       "ramp step",
                                      "ramp door", "gear",    "engine glow"};
    return kNames[static_cast<size_t>(kind)];
}

// A spacecraft type's layout: its parts as boxes, placed at --at turned by --yaw, and its figures.
int run_craft_view(const ModelViewRequest& request, const std::string& out) {
    const auto index = game::spacecraft_index_by_word(request.craft);
    if (!index) {
        std::fprintf(stderr, "worldtool: no spacecraft type '%s' (an id, a name or a class)\n",
                     request.craft.c_str());
        return 2;
    }
    const game::CraftEntry& e = game::spacecraft_entry(*index);
    diag::start_frame_timing();
    const game::CraftLayout& layout = game::layout_of(*index);
    const auto timings = diag::frame_timings();
    diag::stop_frame_timing();
    // The placement as a hull instance gives the turn and the offset every corner is carried by.
    const glm::mat4 placed = glm::rotate(glm::translate(glm::mat4(1.0f), request.at),
                                         glm::radians(request.yaw_degrees), glm::vec3(0.0f, 1.0f, 0.0f));
    const game::HullInstance instance = game::instance_from_matrix(placed, game::kBoatHullShape);
    const glm::quat turn = game::instance_rotation(instance);
    const glm::vec3 at = game::instance_translation(instance);
    std::vector<Group> groups;
    std::array<size_t, 7> kinds{};
    for (size_t i = 0; i < layout.parts.size(); ++i) {
        const game::LayoutPart& p = layout.parts[i];
        ++kinds[static_cast<size_t>(p.kind)];
        // The cutaway leaves out the hull and the ceilings to show the inside.
        if (request.cutaway && (p.kind == game::PartKind::Hull || p.colour == glm::vec3(0.7f, 0.72f, 0.75f)))
            continue;
        groups.push_back(craft_box(fmt::format("{}_{}", part_kind_name(p.kind), i), p, at, turn));
    }
    std::printf("%s \"%s\" (%s): %s, %s hull, %s inside, %.2f x %.2f x %.2f m (document length %.1f)\n",
                e.id.c_str(), e.name.c_str(), game::craft_display_name(e).c_str(),
                std::string(game::craft_class_word(e.craft_class)).c_str(),
                std::string(game::hull_form_word(e.form)).c_str(),
                std::string(game::interior_word(e.interior)).c_str(), double(e.length), double(e.beam),
                double(e.height), double(e.catalogue_length));
    std::printf("parts %zu:", layout.parts.size());
    for (size_t k = 0; k < kinds.size(); ++k)
        std::printf(" %s %zu%s", part_kind_name(game::PartKind(k)), kinds[k],
                    k + 1 < kinds.size() ? "," : "\n");
    std::printf(
        "doors %zu, rooms %zu, lights %zu, walk boxes %zu, engines %zu, feet %zu, corners %zu, "
        "large parts %zu, grid cells %zu\n",
        layout.doors.size(), layout.rooms.size(), layout.lights.size(), layout.walk_boxes.size(),
        layout.engines.size(), layout.feet.size(), layout.corners.size(), layout.large_parts.size(),
        layout.grid.size());
    std::printf(
        "gear %.2f m, radius %.2f m, bounds (%.2f %.2f %.2f)..(%.2f %.2f %.2f), ramp %s, hangar bay %s\n",
        double(layout.gear_height), double(layout.radius), double(layout.bounds_min.x),
        double(layout.bounds_min.y), double(layout.bounds_min.z), double(layout.bounds_max.x),
        double(layout.bounds_max.y), double(layout.bounds_max.z), layout.ramp ? "yes" : "no",
        layout.hangar_bay ? "yes" : "no");
    std::printf("seat (%.2f %.2f %.2f), eye (%.2f %.2f %.2f), exit (%.2f %.2f %.2f)\n", double(layout.seat.x),
                double(layout.seat.y), double(layout.seat.z), double(layout.eye.x), double(layout.eye.y),
                double(layout.eye.z), double(layout.exit.x), double(layout.exit.y), double(layout.exit.z));
    if (timings)
        for (const auto& [name, ms] : *timings)
            std::printf("%s: %.0f\n", name.c_str(), double(ms));
    const game::CraftParameters fly = game::craft_parameters(e.craft_class, e.length, e.beam);
    std::printf("flight: top speed %.0f, thrust %.0f, turn %.1f at %.3f, chase %.1f up %.1f back, %s\n",
                double(fly.top_speed), double(fly.thrust), double(fly.turn), double(fly.turn_rate),
                double(fly.chase_height), double(fly.chase_back),
                fly.lands ? "lands on gear" : "never lands");
    // Where a person stepping out stands: the first offset (exit, ramp foot, beside the hull) clear of
    // every solid part and not below the gear's feet.
    std::vector<glm::vec3> offsets = {layout.exit};
    if (layout.ramp) offsets.push_back(layout.ramp->foot + glm::vec3(0.0f, 0.0f, 1.0f));
    offsets.push_back({layout.bounds_max.x + 2.0f, -layout.gear_height, 0.0f});
    const glm::quat back = glm::inverse(turn);
    const auto spot = game::first_clear_spot(offsets, at, turn, [&](glm::vec3 world) {
        const glm::vec3 local = back * (world - at);
        if (local.y < -layout.gear_height - 0.01f) return false;
        for (const game::LayoutPart& p : layout.parts)
            if (p.solid == 1 && glm::all(glm::greaterThan(local, p.min)) &&
                glm::all(glm::lessThan(local, p.max)))
                return false;
        return true;
    });
    if (spot)
        std::printf("placed at (%.1f %.1f %.1f), heading %.3f; steps out at (%.2f %.2f %.2f)\n", double(at.x),
                    double(at.y), double(at.z), double(game::craft_heading(turn)), double(spot->second.x),
                    double(spot->second.y), double(spot->second.z));
    else
        std::printf("placed at (%.1f %.1f %.1f), heading %.3f; no clear spot to step out\n", double(at.x),
                    double(at.y), double(at.z), double(game::craft_heading(turn)));
    return write_groups(groups, request, out);
}

int run_model_view(const ModelViewRequest& request, const std::string& out) {
    if (!request.craft.empty()) return run_craft_view(request, out);
    const models::ShapeAtlas& atlas = models::shape_atlas();
    std::vector<Group> groups;
    if (!request.block.empty()) {
        const auto block = world::block_from_name(request.block);
        if (!block) {
            std::fprintf(stderr, "worldtool: no block named '%s'\n", request.block.c_str());
            return 2;
        }
        std::vector<models::PosedPart> parts;
        world::block_item_instances(*block, parts, glm::mat4(1.0f), glm::vec4(1.0f), 0);
        const models::OrganicShape cube = gpu::unit_cube_shape();
        for (size_t i = 0; i < parts.size(); ++i)
            groups.push_back(placed_shape("box_" + std::to_string(i), cube, parts[i].model, nullptr));
    } else if (request.creature.empty()) {
        if (request.id == 0 || request.id > atlas.shapes.size()) {
            std::fprintf(stderr, "worldtool: shape id %u is not in the atlas (1..%zu)\n", request.id,
                         atlas.shapes.size());
            return 2;
        }
        groups.push_back(placed_shape("shape_" + std::to_string(request.id), atlas.shapes[request.id - 1],
                                      glm::mat4(1.0f), nullptr));
        // Flora shades hold each vertex's place in the plant's box; show them as leaves, darker low.
        if (request.id >= atlas.first.first_flora_prop_shape &&
            request.id < atlas.first.first_sea_life_shape) {
            const auto& shape = atlas.shapes[request.id - 1];
            for (size_t i = 0; i < shape.vertices.size(); ++i) {
                const float up = shape.vertices[i].shade[1];
                groups.back().vertices[i].colour = glm::vec3(0.18f + 0.2f * up, 0.35f + 0.35f * up, 0.12f);
            }
        }
    } else {
        const models::Model* model = nullptr;
        for (const auto& m : models::animated_models())
            if (m.id == request.creature) model = &m;
        for (const auto& m : models::load_legion_archive().models)
            if (!model && m.id == request.creature) model = &m;
        if (!model) {
            std::fprintf(stderr, "worldtool: no model named '%s'\n", request.creature.c_str());
            return 2;
        }
        if (request.tree_variant >= 0) return run_tree_bake_view(*model, request, out);
        const models::Clip* clip = models::find_clip(*model, request.clip);
        if (!clip) {
            std::fprintf(stderr, "worldtool: %s has no clip '%s'\n", model->id.c_str(), request.clip.c_str());
            return 2;
        }
        if (request.frames > 0) return run_pose_strip(*model, *clip, request.frames, out);
        if (request.pet) return run_pet_view(*model, request, out);
        std::optional<std::vector<uint8_t>> tile;
        if (model->legion) tile = models::read_legion_tile(model->material);
        const auto pose = models::sample_clip(*model, *clip, request.time);
        const auto bones = models::pose_world_matrices(*model, pose, glm::mat4(1.0f));
        // Posed in the model's own space, then carried into the world by the placement.
        std::vector<models::PosedPart> own, placed;
        std::vector<size_t> part_bone;
        for (size_t b = 0; b < model->bones.size(); ++b) {
            const auto id = models::bone_shape_id(*model, b);
            if (!id || *id == 0 || *id > atlas.shapes.size()) continue;
            models::PosedPart part;
            part.model = bones[b];
            part.shape = *id;
            own.push_back(part);
            part_bone.push_back(b);
        }
        const glm::mat4 parent = glm::rotate(glm::translate(glm::mat4(1.0f), request.at),
                                             glm::radians(request.yaw_degrees), glm::vec3(0.0f, 1.0f, 0.0f));
        models::append_reparented_parts(own, parent, placed);
        std::vector<models::PosedPart> arrow;
        if (request.dead) {
            // Dead since `time`, its death motion the clip's length: lifted out of the ground at
            // once, lowered onto it once the motion is over.
            models::BodyOverlay body;
            body.body_state = request.arrow_bone.empty() ? 1 : 3;
            body.death_length = clip->length;
            body.ground = request.at.y;
            if (!request.arrow_bone.empty()) {
                body.arrow.bone = models::bone_index(*model, request.arrow_bone);
                const auto& pv = model->bones[body.arrow.bone].pivot;
                body.arrow.point = glm::vec3(pv[0], pv[1] + 0.05f, pv[2]);
                body.arrow.direction = glm::vec3(0.3f, 1.0f, 0.4f);
            }
            std::vector<glm::mat4> placed_bones;
            for (const glm::mat4& b : bones)
                placed_bones.push_back(parent * b);
            const float shift = models::settle_dead_creature(body, request.time, 0.0f, placed);
            for (glm::mat4& b : placed_bones)
                b[3][1] += shift;
            models::draw_stuck_arrow(body, *model, placed_bones, arrow);
            std::printf("settled by %.3f onto the ground at %.2f\n", double(shift), double(request.at.y));
        }
        for (size_t k = 0; k < placed.size(); ++k)
            groups.push_back(placed_shape(model->bones[part_bone[k]].name, atlas.shapes[placed[k].shape - 1],
                                          placed[k].model, tile ? &*tile : nullptr));
        if (!arrow.empty()) {
            const models::OrganicShape cube = gpu::unit_cube_shape();
            for (size_t k = 0; k < arrow.size(); ++k)
                groups.push_back(placed_shape("arrow_" + std::to_string(k), cube, arrow[k].model, nullptr));
        }
        if (request.rig) print_rig_measures(*model, *clip, bones);
        std::printf("%s: %zu bones, %zu shaped, clip %s at %.2f s of %.2f\n", model->id.c_str(),
                    model->bones.size(), groups.size(), clip->name.c_str(), double(request.time),
                    double(clip->length));
    }
    return write_groups(groups, request, out);
}

namespace {

int write_groups(const std::vector<Group>& groups, const ModelViewRequest& request, const std::string& out) {
    size_t triangles = 0;
    for (const auto& g : groups)
        triangles += g.indices.size() / 3;
    if (!write_obj(groups, out)) {
        std::fprintf(stderr, "worldtool: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu part(s), %zu triangles\n", out.c_str(), groups.size(), triangles);
    if (!request.png.empty()) {
        if (auto written = write_png(preview(groups), request.png); !written) {
            std::fprintf(stderr, "worldtool: %s\n", written.error().chain().c_str());
            return 1;
        }
        std::printf("%s: preview\n", request.png.c_str());
    }
    return 0;
}

}  // namespace

}  // namespace mf::tools
