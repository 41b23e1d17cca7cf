#!/usr/bin/env python3
"""Per-pass table of a frame: median and p90 of each CPU stage and GPU pass of the game's frames
(from a --trace file) beside bench_frame's player-scene figures (from --benchmark_out JSON).

    scripts/trace_table.py /tmp/ft/t.jsonl [--skip 120] [--last 900]
    scripts/trace_table.py /tmp/ft/t.jsonl --bench /tmp/b.json --case 'BM_player_frame/w:640/h:360'

Rows carry the same names as the bench's counters: a bench counter "<row>" is its median and
"<row>_p90" its 90th percentile. GPU rows on lavapipe read as the bench's header explains: when
the rasterisers reach each timestamp, not each pass's own cost.
"""
import argparse
import json
import math
import sys

GPU_PASSES = ["uploads", "shadow_far", "shadow_near", "terrain", "horizon", "models", "plants",
              "grass", "sky", "glass", "exposure", "display", "water", "front_glass"]

# (row, reader of one trace line) in the order the frame runs them.
CPU_ROWS = [
    ("sim", lambda f: f["shell_ms"]["sim"]),
    ("stream", lambda f: f["shell_ms"]["stream"]),
    ("ui", lambda f: f["shell_ms"]["ui"]),
    ("scene_camera", lambda f: f["scene_ms"]["camera"]),
    ("scene_world_parts", lambda f: f["scene_ms"]["world_parts"]),
    ("scene_trees", lambda f: f["scene_ms"]["trees"]),
    ("scene_actors", lambda f: f["scene_ms"]["actors"]),
    ("scene_objects", lambda f: f["scene_ms"]["objects"]),
    ("prepare", lambda f: f["shell_ms"]["prepare"]),
    ("render_uploads", lambda f: f["render"]["cpu_ms"][0]),
    ("render_front", lambda f: f["render"]["cpu_ms"][1]),
    ("render_record", lambda f: f["render"]["cpu_ms"][2]),
    ("wait", lambda f: f["shell_ms"]["wait"]),
    ("present", lambda f: f["shell_ms"]["present"]),
    # The fence wait and the present together: on a software device the present waits for the frame.
    ("submit_wait", lambda f: f["shell_ms"]["wait"] + f["shell_ms"]["present"]),
    ("frame", lambda f: f["frame_ms"]),
]
GPU_ROWS = [("gpu_" + name, (lambda k: lambda f: f["render"]["gpu_passes"][k])(k))
            for k, name in enumerate(GPU_PASSES)] + [("gpu_ms", lambda f: f["render"]["gpu_ms"])]
COUNT_ROWS = [
    ("triangles", lambda f: f["render"]["triangles"]),
    ("draws", lambda f: f["render"]["draw_calls"]),
    ("actor_instances", lambda f: f["render"]["actor_instances"]),
    ("visible_actor_instances", lambda f: f["render"]["visible_actor_instances"]),
    ("actor_triangles", lambda f: f["render"]["actor_triangles"]),
]
# Fragments a pixel of each camera pass and their sum, on the lines of a traced game whose device
# counts them (pipeline statistics): one frame in 16 carries them, so these rows are over those
# frames alone, beside the bench's counted frame.
OVERDRAW_ROWS = [("overdraw_" + name, (lambda k: lambda f: f["render"]["overdraw_passes"][k])(k))
                 for k, name in enumerate(GPU_PASSES) if k > 2] + [
    ("overdraw", lambda f: f["render"]["overdraw"])]
# Shares of frames: a mean, not a percentile.
SHARE_ROWS = [("shadow_updated", lambda f: 1.0 if f["render"]["shadow_updated"] else 0.0)] + [
    ("shadow_redraw_" + name, (lambda k: lambda f: 1.0 if f["shadow_redraw"][k] else 0.0)(k))
    for k, name in enumerate(["far", "near_still", "near_live"])]


def percentile(values, q):
    if not values:
        return None
    v = sorted(values)
    return v[min(len(v) - 1, int(math.floor(q * len(v))))]


def read_trace(path, skip, last):
    frames = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                frames.append(json.loads(line))
    frames = frames[skip:]
    if last:
        frames = frames[-last:]
    return frames


def column(frames, reader):
    out = []
    for f in frames:
        try:
            v = reader(f)
        except (KeyError, TypeError, IndexError):
            continue
        if v is not None:
            out.append(float(v))
    return out


def read_bench(path, case):
    with open(path) as f:
        doc = json.load(f)
    runs = [b for b in doc.get("benchmarks", []) if case is None or b["name"].startswith(case)]
    if not runs:
        sys.exit(f"no benchmark named {case!r} in {path}")
    return runs[0]


def fmt(v, digits=2):
    return "-" if v is None else f"{v:.{digits}f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("trace")
    ap.add_argument("--skip", type=int, default=0, help="frames to leave out at the start (loading)")
    ap.add_argument("--last", type=int, default=0, help="keep only the last N frames")
    ap.add_argument("--bench", help="bench_frame --benchmark_out JSON")
    ap.add_argument("--case", help="the benchmark name (prefix) to compare")
    a = ap.parse_args()

    frames = read_trace(a.trace, a.skip, a.last)
    bench = read_bench(a.bench, a.case) if a.bench else None
    print(f"{len(frames)} frames" + (f"; bench {bench['name']}" if bench else ""))
    head = f"{'row':<26}{'median':>9}{'p90':>9}"
    if bench:
        head += f"{'bench':>9}{'b_p90':>9}{'game/bench':>11}"
    counted = len(column(frames, lambda f: f["render"]["overdraw"]))
    for title, rows, digits in (("CPU ms", CPU_ROWS, 2), ("GPU ms", GPU_ROWS, 2), ("counts", COUNT_ROWS, 0),
                                (f"fragments a pixel ({counted} counted frames)", OVERDRAW_ROWS, 3)):
        print(f"\n{title}\n{head}")
        for name, reader in rows:
            values = column(frames, reader)
            med, p90 = percentile(values, 0.5), percentile(values, 0.9)
            line = f"{name:<26}{fmt(med, digits):>9}{fmt(p90, digits):>9}"
            if bench:
                b, b90 = bench.get(name), bench.get(name + "_p90")
                ratio = f"{med / b:.2f}" if med is not None and b else "-"
                line += f"{fmt(b, digits):>9}{fmt(b90, digits):>9}{ratio:>11}"
            print(line)
    for name, reader in SHARE_ROWS:
        values = column(frames, reader)
        share = sum(values) / len(values) if values else None
        line = f"\n{name + ' (share)':<26}{fmt(share):>9}"
        if bench:
            line += f"{'':>9}{fmt(bench.get(name)):>9}"
        print(line)
    if bench:
        print_pass_counts(bench)


# The bench's counted frame, pass by pass (pipeline statistics): primitives in, vertices shaded,
# primitives out of clipping, fragments and fragments a pixel.
PASS_COUNTS = ["drawn", "vs", "prims", "fs", "overdraw"]


def print_pass_counts(bench):
    passes = [p for p in GPU_PASSES if f"vs_{p}" in bench]
    if not passes:
        return
    print(f"\nbench pass counts\n{'pass':<26}" + "".join(f"{c:>11}" for c in PASS_COUNTS))
    for p in passes:
        cells = []
        for c in PASS_COUNTS:
            v = bench.get(f"{c}_{p}")
            cells.append(f"{'-' if v is None else (f'{v:.2f}' if c == 'overdraw' else f'{v:.0f}'):>11}")
        print(f"{p:<26}" + "".join(cells))
    if "overdraw" in bench:
        print(f"{'camera passes overdraw':<26}{bench['overdraw']:>11.2f}")


if __name__ == "__main__":
    main()
