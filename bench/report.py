#!/usr/bin/python3
"""Runs every benchmark of the game and prints one table: measure, value, ratio or goal, met.

- the repaint (Google Benchmark) as ratios to one copy of the 640 x 480 frame,
  and against SDL's own colour-keyed RLE blits of the same scene;
- the instructions of one repaint under callgrind;
- a move taken back after twenty moves, against a frame of a 60 Hz screen and
  against replaying the moves before it;
- the real program under Xvfb (bench/window/figures.py does the measuring)
  and a bare SDL window of the same size as its baseline.

Usage: bench/report.py --build DIR [--runs N] [--reps N] [--skip-window]
(bench/run.sh builds DIR first and calls this).
"""

import argparse
import importlib.util
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

FLOOR = "BM_Floor_FrameCopy"
REDRAW_GOAL = 1.25  # x the frame copy
FRAME_GOAL = 0.2  # a crossing frame as the window gets it, x the frame copy at the same factor
# Instructions of a crossing frame (repaint + message) when every frame repainted the whole picture.
WHOLE_FRAME_INSTRUCTIONS = 1363697
INSTRUCTION_GOAL = 0.15
UNDO_GOAL_US = 1667  # a tenth of a frame at 60 Hz: well under one frame


def median(values):
    return statistics.median(values) if values else float("nan")


# ------------------------------------------------------------------ repaint

def redraw_figures(bench, runs, reps):
    """Median time of every benchmark (ns) over `runs` runs of `reps` interleaved repetitions each."""
    times = {}
    for _ in range(runs):
        out = subprocess.run([bench, f"--benchmark_repetitions={reps}", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_min_time=0.1", "--benchmark_format=json"],
                             check=True, capture_output=True, text=True).stdout
        for b in json.loads(out)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            if b.get("error_occurred"):
                raise RuntimeError(f"{b['name']}: {b.get('error_message')}")
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            times.setdefault(b["run_name"], []).append(b["real_time"] * scale)
    return {name: median(v) for name, v in times.items()}, sum(len(v) for v in times.values()) // max(1, len(times))


def instruction_counts(count_exe, repaints=50):
    """Instructions of one repaint per mode, from callgrind's total over `repaints` repaints."""
    if not count_exe or not shutil.which("valgrind"):
        return {}
    counts = {}
    for mode in ("standard", "crossing", "message"):
        out = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=/dev/null",
                              count_exe, mode, str(repaints)], capture_output=True, text=True)
        m = re.search(r"Collected\s*:\s*(\d+)", out.stderr)
        if out.returncode != 0 or not m:
            raise RuntimeError(f"callgrind {mode}: {out.stderr[-500:]}")
        counts[mode] = int(m.group(1)) / repaints
    return counts


# ------------------------------------------------------------------- window

def load_figures():
    """bench/window/figures.py as a module, or the reason it cannot be used."""
    path = os.path.join(ROOT, "bench", "window", "figures.py")
    if not os.path.exists(path):
        return None, "bench/window/figures.py is not there"
    try:
        found = importlib.util.spec_from_file_location("zarno_window_figures", path)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        return module, None
    except Exception as error:  # its helpers need Xlib and numpy
        return None, f"bench/window/figures.py does not load: {error}"


def game_window(figures, build_dir, runs):
    zarno, present_bench = figures.build(build_dir)
    composer = figures.Composer(os.path.join(ROOT, "resources"))
    starts, peaks = figures.first_frame(zarno, composer, runs)
    frames = figures.present(present_bench, 5)
    cross = figures.crossings(zarno, composer, runs)
    woke, cpu, calls = figures.idle(zarno, composer, 10.0)
    return {
        "start_ms": median(starts) * 1000,
        "present_ms": median([f["compose_median_ms"] + f["present_median_ms"] for f in frames]),
        "crossing_s": median(cross),
        "idle_wakeups": woke,
        "idle_cpu_ms": cpu * 1000,
        "idle_calls": calls,
        "rss_mb": max(peaks) / 1024,
    }


def bare_window(xdriver, bare, runs):
    """The same figures for an SDL window that shows one colour and waits."""
    colour = (0x33, 0x66, 0x99)
    size = (633, 478)
    name = "ZARNO bare"
    starts, peaks = [], []
    for _ in range(runs):
        with xdriver.XServer() as server:
            start = time.monotonic()
            app = xdriver.App(server, [bare], name, size, wait=False)
            try:
                app.window = server.wait_window(name, timeout=10, alive=app.proc)
                while not (app.screenshot(0, 230, size[0], 16) == colour).all():
                    if time.monotonic() - start > 10:
                        raise RuntimeError("the bare window showed nothing")
                starts.append(time.monotonic() - start)
                time.sleep(1.0)
                peaks.append(xdriver.proc_status_kib(app.pid, "VmHWM"))
            finally:
                app.close()
    with xdriver.XServer() as server:
        env = dict(os.environ, DISPLAY=server.name)
        proc = subprocess.Popen([bare, "present", "200"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True)
        try:
            present = json.loads(proc.stdout.readline())["present_median_ms"]
        finally:
            xdriver._end_process(proc)
            proc.stdout.close()
        with xdriver.App(server, [bare], name, size) as app:
            time.sleep(1.0)
            woke, cpu = xdriver.wakeups(app.pid), app.cpu_seconds()
            time.sleep(10.0)
            woke, cpu = xdriver.wakeups(app.pid) - woke, app.cpu_seconds() - cpu
    return {"start_ms": median(starts) * 1000, "present_ms": present, "idle_wakeups": woke,
            "idle_cpu_ms": cpu * 1000, "rss_mb": max(peaks) / 1024}






# -------------------------------------------------------------------- table

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3, help="runs of the repaint benchmarks")
    parser.add_argument("--reps", type=int, default=10, help="repetitions in each run")
    parser.add_argument("--window-runs", type=int, default=10, help="starts and crossings of the real program")
    parser.add_argument("--skip-window", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bench_dir = os.path.join(build, "bench")

    rows = []  # (measure, value, ratio or goal, met)

    def row(measure, value, goal="", met=""):
        rows.append((measure, value, goal, met))

    def yes(ok):
        return "yes" if ok else "**no**"

    t, samples = redraw_figures(os.path.join(bench_dir, "zarno_redraw_bench"), args.runs, args.reps)
    floor = t[FLOOR]

    def us(name):
        return f"{t[name] / 1000:.1f} µs"

    def ratio(name):
        return t[name] / floor

    row("frame copy, 640 × 480 × 4 bytes (the floor)", us(FLOOR), "1.00 × floor", "")
    std, cross, sdl = ratio("BM_Redraw_Standard"), ratio("BM_Redraw_CrossingWithMessage"), ratio("BM_Sdl_Standard")
    row("`Redraw`, standard layout, painted whole", us("BM_Redraw_Standard"), f"{std:.2f} × floor (goal ≤ {REDRAW_GOAL})",
        yes(std <= REDRAW_GOAL))
    row("`Redraw` + message, crossing after its 2nd tick, painted whole", us("BM_Redraw_CrossingWithMessage"),
        f"{cross:.2f} × floor (goal ≤ {REDRAW_GOAL})", yes(cross <= REDRAW_GOAL))
    row("SDL blits of the standard layout (ARGB8888, colour key, RLE)", us("BM_Sdl_Standard"), f"{sdl:.2f} × floor", "")
    row("`Redraw` against SDL's composition", f"{t['BM_Redraw_Standard'] / t['BM_Sdl_Standard']:.2f} × SDL",
        "goal < 1.00 × SDL", yes(t["BM_Redraw_Standard"] < t["BM_Sdl_Standard"]))
    for s in (1, 2, 3):
        frame, copy = t[f"BM_CrossingFrameAt/{s}"], t[f"BM_Floor_FrameCopyAt/{s}"]
        row(f"a crossing frame with its message at factor {s} (step, repaint, composing the damage)",
            f"{frame / 1000:.1f} µs", f"{frame / copy:.3f} × the frame copy at {s} ({copy / 1000:.1f} µs; goal ≤ {FRAME_GOAL})",
            yes(frame / copy <= FRAME_GOAL))
    for s in (1, 3):
        after, frame = t[f"BM_CrossingFrameAfterTheEdgeAt/{s}"], t[f"BM_CrossingFrameAt/{s}"]
        row(f"  the same at {s} in a game after the boat went past the canvas's left edge", f"{after / 1000:.1f} µs",
            f"{after / frame:.2f} × the crossing frame at {s} of a fresh game (goal ≤ 1.2)", yes(after / frame <= 1.2))
    row("  part: background at (1, 1)", us("BM_Part_Background"), f"{ratio('BM_Part_Background'):.2f} × floor", "")
    row("  part: banks and boat, canvas in cache", us("BM_Part_Sprites"), f"{ratio('BM_Part_Sprites'):.2f} × floor", "")
    row("  part: the message line", us("BM_Part_Message"), f"{ratio('BM_Part_Message'):.2f} × floor", "")

    u, _ = redraw_figures(os.path.join(bench_dir, "zarno_undo_bench"), args.runs, args.reps)
    for name, what in [("BM_UndoAfter20Moves", "Ctrl+Z after 20 moves: the position set up and drawn"),
                       ("BM_UndoAfter20MovesPresented", "Ctrl+Z after 20 moves, a step of the loop with its present")]:
        row(what, f"{u[name] / 1000:.1f} µs", f"goal ≤ {UNDO_GOAL_US / 1000:.2f} ms (a tenth of a 60 Hz frame)",
            yes(u[name] / 1000 <= UNDO_GOAL_US))
    row("  the way not taken: a new game and the 19 moves before replayed", f"{u['BM_Replay19Moves'] / 1e6:.2f} ms",
        f"{u['BM_Replay19Moves'] / u['BM_UndoAfter20Moves']:.0f} × the undo", "")

    count_exe = os.path.join(bench_dir, "zarno_redraw_count")
    counts = instruction_counts(count_exe if os.path.exists(count_exe) else None)
    labels = {"standard": "`Redraw`, standard layout, painted whole",
              "crossing": "a crossing frame with its message (step, repaint, composing the damage)",
              "message": "the message line alone"}
    for mode, n in counts.items():
        if mode == "crossing":
            share = n / WHOLE_FRAME_INSTRUCTIONS
            row(f"instructions (callgrind): {labels[mode]}", f"{n:,.0f}",
                f"{share:.1%} of the whole repaint's {WHOLE_FRAME_INSTRUCTIONS:,} (goal ≤ {INSTRUCTION_GOAL:.0%})",
                yes(share <= INSTRUCTION_GOAL))
        else:
            row(f"instructions (callgrind): {labels[mode]}", f"{n:,.0f}", "watch from change to change", "")

    window_note = None
    if args.skip_window:
        window_note = "skipped (--skip-window)"
    elif not shutil.which("Xvfb"):
        window_note = "Xvfb is not installed"
    else:
        figures, window_note = load_figures()
        if figures:
            try:
                g = game_window(figures, build, args.window_runs)
                row("game: start to first frame on screen", f"{g['start_ms']:.0f} ms", "≤ 150 ms",
                    yes(g["start_ms"] <= 150))
                row("game: repaint + present", f"{g['present_ms']:.3f} ms", "≤ 0.5 ms", yes(g["present_ms"] <= 0.5))
                row("game: a crossing, click to docked frame", f"{g['crossing_s']:.3f} s", "≤ 1.52 s",
                    yes(g["crossing_s"] <= 1.52))
                calls = f", {g['idle_calls']} wait calls returned" if g["idle_calls"] is not None else ""
                row("game: wake-ups in 10 s idle", f"{g['idle_wakeups']} (CPU {g['idle_cpu_ms']:.0f} ms{calls})", "0",
                    yes(g["idle_wakeups"] == 0))
                row("game: peak RSS (largest of the runs)", f"{g['rss_mb']:.1f} MiB ({g['rss_mb'] * 1.048576:.1f} MB)",
                    "≤ 13 MB", yes(g["rss_mb"] * 1.048576 <= 13))
                window_note = None
            except Exception as error:
                window_note = f"the game's window figures failed: {error}"
        xdriver = sys.modules.get("xdriver")
        bare = os.path.join(bench_dir, "window", "zarno_bare_window")
        if xdriver and os.path.exists(bare):
            b = bare_window(xdriver, bare, args.window_runs)
            row("bare SDL window: start to first frame", f"{b['start_ms']:.0f} ms", "baseline", "")
            row("bare SDL window: present", f"{b['present_ms']:.3f} ms", "baseline", "")
            row("bare SDL window: wake-ups in 10 s idle", f"{b['idle_wakeups']} (CPU {b['idle_cpu_ms']:.0f} ms)",
                "baseline", "")
            row("bare SDL window: peak RSS", f"{b['rss_mb']:.1f} MiB", "baseline", "")

    cpu = "unknown CPU"
    try:
        model = re.search(r"^Model name:\s*(.+)$", subprocess.run(["lscpu"], capture_output=True, text=True).stdout, re.M)
        cpu = f"{model.group(1).strip()}, {os.cpu_count()} CPUs"
    except Exception:
        pass
    print(f"{time.strftime('%Y-%m-%d')}, {cpu}; repaint figures are medians of {samples} repetitions "
          f"({args.runs} runs × {args.reps}), window figures medians of {args.window_runs} runs under Xvfb.\n")
    print("| measure | value | ratio or goal | met? |")
    print("|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if window_note:
        print(f"\nWindow figures not measured: {window_note}")


if __name__ == "__main__":
    main()
