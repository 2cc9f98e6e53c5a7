#!/usr/bin/env python3
"""The plots of the READMEs, drawn from the benchmarks' own output (./dev plots runs them).

    plots.py KIND INPUT [INPUT...] OUT.png [--note TEXT]

KIND and what INPUT is:
  skyview   the samples zenithra_sky_view writes with PLOT_DATA_DIR set
            (zenithra-skyview-error.tsv): the sky-view table's error over the upper
            hemisphere, one map per sun elevation
  lights    the output of layerforge_deferred_bench (its table): frame time against the number of
            point lights, deferred and forward; of several runs, the best time of each
  fog-grid  the output of gloam_fog_bench (its table of grid sizes): the fog's cost against
            the number of froxels

A log may be the benchmark's own output or CTest's verbose output around it (each line
prefixed with the test's number). --note is printed under the plot: the conditions it was
measured under. The PNG is written with a palette and the best compression, to stay a few
tens of KB in the repository.
"""
import argparse
import io
import math
import re
import sys

TSV_COLUMNS = ["sun_elevation_deg", "azimuth_from_sun_deg", "elevation_deg", "relative_error"]
LIGHT_COLUMNS = ["point lights", "deferred ms/frame", "forward ms/frame", "deferred / forward"]
GRID_COLUMNS = ["grid", "froxels", "fog frame ms", "fog cost ms", "grid update ms"]
# The lights the engine evaluates per shader, in either of layerforge's paths.
ENGINE_LIGHTS_PER_SHADER = 16


class PlotError(Exception):
    """Input that cannot be plotted; the message names the file and what is wrong."""


def read_table(path, columns):
    """The rows of the first Markdown table in the log at `path` whose header is `columns`,
    as lists of cell texts. Lines may carry a prefix before their first '|'."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise PlotError(f"{path}: {e.strerror}") from None

    def cells(line):
        start = line.find("|")
        if start < 0 or not line.rstrip().endswith("|"):
            return None
        return [c.strip() for c in line[start:].strip().strip("|").split("|")]

    for at, line in enumerate(lines):
        if cells(line) != columns:
            continue
        rows = []
        for number, row_line in enumerate(lines[at + 2:], start=at + 3):
            row = cells(row_line)
            if row is None:
                break
            if len(row) != len(columns):
                raise PlotError(f"{path}:{number}: expected {len(columns)} cells, found {len(row)}")
            rows.append((number, row))
        if not rows:
            raise PlotError(f"{path}:{at + 1}: the table has no rows (did the benchmark end early?)")
        return rows
    raise PlotError(f"{path}: no table with the columns {' | '.join(columns)} (is it the right benchmark's output?)")


def number(path, line, text):
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not math.isfinite(value):
        raise PlotError(f"{path}:{line}: expected a number, found '{text}'")
    return value


def read_lights(*paths):
    """[(lights, deferred ms, forward ms)] from the output of one or more runs of
    layerforge_deferred_bench, by light count: of several runs the lowest time of each path and count,
    as the bench itself keeps the best of its rounds (other work only ever slows a run)."""
    best = {}
    for path in paths:
        for n, row in read_table(path, LIGHT_COLUMNS):
            lights, deferred, forward = (number(path, n, c) for c in row[:3])
            seen = best.get(lights, (math.inf, math.inf))
            best[lights] = (min(seen[0], deferred), min(seen[1], forward))
    return sorted((lights, *times) for lights, times in best.items())


def read_fog_grid(path):
    """[(label, froxels, fog cost ms, grid update ms)] from gloam_fog_bench's output, by size."""
    rows = []
    for n, row in read_table(path, GRID_COLUMNS):
        if not re.fullmatch(r"\d+x\d+x\d+", row[0]):
            raise PlotError(f"{path}:{n}: expected a grid as WxHxD, found '{row[0]}'")
        rows.append((row[0], number(path, n, row[1]), number(path, n, row[3]), number(path, n, row[4])))
    return sorted(rows, key=lambda r: r[1])


def read_skyview(path):
    """{sun elevation: [(azimuth from the sun, elevation, relative error)]} in degrees."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise PlotError(f"{path}: {e.strerror}") from None
    if not lines or lines[0].split("\t") != TSV_COLUMNS:
        raise PlotError(f"{path}:1: expected the header {' '.join(TSV_COLUMNS)}")
    maps = {}
    for n, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        if len(fields) != len(TSV_COLUMNS):
            raise PlotError(f"{path}:{n}: expected {len(TSV_COLUMNS)} fields, found {len(fields)}")
        sun, azimuth, elevation, error = (number(path, n, f) for f in fields)
        if not 0 <= elevation <= 90 or error < 0:
            raise PlotError(f"{path}:{n}: elevation {elevation} or error {error} out of range")
        maps.setdefault(sun, []).append((azimuth, elevation, error))
    if not maps:
        raise PlotError(f"{path}: no samples")
    return maps


def cell_edges(centres, low, high):
    """Edges around sorted cell centres: midway between neighbours, clamped to low..high."""
    mids = [(a + b) / 2 for a, b in zip(centres, centres[1:])]
    first = max(low, centres[0] - (mids[0] - centres[0] if mids else 1))
    last = min(high, centres[-1] + (centres[-1] - mids[-1] if mids else 1))
    return [first] + mids + [last]


def pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    plt.rcParams.update({"font.size": 8, "axes.titlesize": 9, "savefig.dpi": 100})
    return plt


def plot_skyview(maps):
    plt = pyplot()
    from matplotlib.colors import LogNorm
    suns = sorted(maps, reverse=True)
    fig, axes = plt.subplots(1, len(suns), figsize=(2.8 * len(suns) + 1.0, 3.5),
                             subplot_kw={"projection": "polar"}, squeeze=False)
    fig.subplots_adjust(left=0.045, right=0.86, top=0.80, bottom=0.10, wspace=0.35)
    norm = LogNorm(vmin=1e-3, vmax=1.0)
    for ax, sun in zip(axes[0], suns):
        samples = maps[sun]
        azimuths = sorted({s[0] for s in samples})
        elevations = sorted({s[1] for s in samples})
        grid = [[math.nan] * len(azimuths) for _ in elevations]
        for azimuth, elevation, error in samples:
            grid[elevations.index(elevation)][azimuths.index(azimuth)] = max(error, 1e-3)
        # The sun at the top, azimuth clockwise as seen from below; radius = zenith angle.
        theta = [math.radians(a) for a in cell_edges(azimuths, -math.inf, math.inf)]
        radius = [90 - e for e in cell_edges(elevations, 0, 90)]
        mesh = ax.pcolormesh(theta, radius, grid, norm=norm, cmap="magma", shading="flat")
        ax.plot([0], [90 - sun], marker="o", markersize=8, markerfacecolor="none", markeredgecolor="#00e0ff",
                markeredgewidth=1.5)
        ax.set_theta_zero_location("N")
        ax.set_theta_direction(-1)
        ax.set_ylim(0, 90)
        ax.set_yticks([30, 60, 90], ["60°", "30°", "0°"], color="#a0a0a0", fontsize=6)
        ax.set_xticks([math.radians(a) for a in (0, 90, 180, 270)], ["sun", "90°", "180°", "270°"])
        ax.grid(color="#808080", linewidth=0.4)
        mean = 100 * sum(s[2] for s in samples) / len(samples)
        ax.set_title(f"sun at {sun:g}° elevation (mean {mean:.1f} %)", pad=14)
    bar = fig.colorbar(mesh, cax=fig.add_axes((0.89, 0.16, 0.014, 0.60)))
    bar.set_label("error / the texel's brightest channel")
    bar.set_ticks([1e-3, 1e-2, 1e-1, 1], labels=["≤0.1 %", "1 %", "10 %", "100 %"])
    fig.suptitle("Sky-view table (16 steps) against a 256-step march, upper hemisphere "
                 "(centre: zenith; circle: the sun)", fontsize=9)
    return fig


def plot_lights(rows):
    plt = pyplot()
    lights = [r[0] for r in rows]
    fig, (cost, ratio) = plt.subplots(1, 2, figsize=(8, 3.2), gridspec_kw={"width_ratios": [3, 2]})
    fig.subplots_adjust(left=0.07, right=0.98, top=0.86, bottom=0.22, wspace=0.25)
    cost.plot(lights, [r[1] for r in rows], marker="o", label="deferred (the pass graph)")
    cost.plot(lights, [r[2] for r in rows], marker="s", label="forward (the engine's passes)")
    cost.set_ylabel("ms per frame")
    cost.set_ylim(bottom=0)
    cost.legend(loc="lower left")
    ratio.plot(lights, [r[1] / r[2] for r in rows], marker="o", color="#606060")
    ratio.set_ylabel("deferred / forward")
    ratio.set_ylim(0, 1.15 * max(r[1] / r[2] for r in rows))
    for ax in (cost, ratio):
        ax.set_xscale("log", base=2)
        ax.set_xticks(lights, [f"{n:g}" for n in lights])
        ax.set_xlabel("point lights")
        ax.grid(alpha=0.3)
        if lights[-1] > ENGINE_LIGHTS_PER_SHADER:
            ax.axvline(ENGINE_LIGHTS_PER_SHADER, color="#c04040", linestyle=":", linewidth=1)
    if lights[-1] > ENGINE_LIGHTS_PER_SHADER:
        cost.text(ENGINE_LIGHTS_PER_SHADER, 0.97, "the engine's 16 lights per shader ", color="#c04040",
                  transform=cost.get_xaxis_transform(), fontsize=7, ha="right", va="top")
    fig.suptitle("layerforge at 1280 × 720: frame time against the number of point lights", fontsize=9)
    return fig


def plot_fog_grid(rows):
    plt = pyplot()
    froxels = [r[1] / 1e6 for r in rows]
    fig, ax = plt.subplots(figsize=(6.4, 3.4))
    fig.subplots_adjust(left=0.10, right=0.97, top=0.88, bottom=0.21)
    ax.plot(froxels, [r[2] for r in rows], marker="o", label="fog cost (grid update + effect)")
    ax.plot(froxels, [r[3] for r in rows], marker="s", label="grid update alone")
    for x, row in zip(froxels, rows):
        ax.annotate(row[0], (x, row[2]), textcoords="offset points", xytext=(-4, 5), ha="right", fontsize=6)
    ax.set_xlabel("froxels (millions)")
    ax.set_ylabel("ms per frame")
    ax.set_xlim(left=0)
    ax.set_ylim(0, 1.15 * max(r[2] for r in rows))
    ax.grid(alpha=0.3)
    ax.legend(loc="upper left")
    fig.suptitle("Froxel fog at 1200 × 720, grid recomputed every frame: cost against the grid size", fontsize=9)
    return fig


KINDS = {
    "skyview": (read_skyview, plot_skyview),
    "lights": (read_lights, plot_lights),
    "fog-grid": (read_fog_grid, plot_fog_grid),
}


def save(fig, note, out):
    """The figure as a palette PNG at the best compression, without metadata."""
    from PIL import Image
    if note:
        fig.text(0.01, 0.015, note, fontsize=6, color="#606060", ha="left", va="bottom")
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", metadata={"Software": None})
    image = Image.open(buffer).convert("RGB").quantize(colors=256, method=Image.Quantize.MEDIANCUT)
    image.save(out, format="PNG", optimize=True)


def main(argv):
    parser = argparse.ArgumentParser(description="Draws a plot of the READMEs from a benchmark's output.")
    parser.add_argument("kind", choices=sorted(KINDS))
    parser.add_argument("input", nargs="+", help="the benchmark's output (see the top of this file)")
    parser.add_argument("out", help="the PNG to write")
    parser.add_argument("--note", default="", help="the measuring conditions, printed under the plot")
    args = parser.parse_args(argv)
    read, plot = KINDS[args.kind]
    if len(args.input) > 1 and read is not read_lights:
        parser.error(f"{args.kind} is drawn from one input")
    try:
        save(plot(read(*args.input)), args.note, args.out)
    except PlotError as e:
        print(f"plots: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
