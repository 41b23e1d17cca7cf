// The shape atlas with its tree shapes: how long the whole assembly takes (the archives, the tree
// mesh bake and the 66 tree variant bakes) and the peak resident size of a process that does only
// that. Each run is a fresh child process, so the bakes' lazily built tables start empty.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "models/shapes.h"
#include "models/trees/tree_bake.h"

namespace {

using namespace mf;

struct Figures {
    double seconds = 0.0;
    uint64_t shapes = 0;
    uint64_t tree_indices = 0;
};

void BM_atlas_with_trees(benchmark::State& state) {
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            Figures f;
            const auto start = std::chrono::steady_clock::now();
            const models::ShapeAtlas atlas =
                models::assemble_shape_atlas(models::embedded_atlas_sources(), models::tree_bakes());
            f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            f.shapes = atlas.shapes.size();
            for (size_t i = 3428; i < 3428 + 1122 && i < atlas.shapes.size(); ++i)
                f.tree_indices += atlas.shapes[i].indices.size();
            const ssize_t n = write(fds[1], &f, sizeof f);
            _exit(n == ssize_t(sizeof f) ? 0 : 1);
        }
        close(fds[1]);
        Figures f;
        const ssize_t n = read(fds[0], &f, sizeof f);
        close(fds[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (n != ssize_t(sizeof f) || status != 0) {
            state.SkipWithError("the atlas child failed");
            return;
        }
        state.SetIterationTime(f.seconds);
        state.counters["shapes"] = double(f.shapes);
        state.counters["tree_triangles"] = double(f.tree_indices / 3);
        state.counters["vmhwm_mib"] = double(usage.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(BM_atlas_with_trees)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
