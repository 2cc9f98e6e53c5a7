"""Tests of plots.py: the benchmarks' tables found in their logs, bad input refused with
the file and line, and each kind of plot drawn as a small palette PNG."""
import contextlib
import importlib.util
import io
import math
import os
import tempfile
import unittest

import plots

# CTest's verbose output around layerforge_deferred_bench's table, with another table before it.
LIGHTS_LOG = """\
31: Test command: /b/tests/layerforge_deferred_bench
31: | what | frame ms | fog cost ms |
31: |---|---|---|
31: | no fog | 13.1 | 0 |
31:
31: | point lights | deferred ms/frame | forward ms/frame | deferred / forward |
31: |---:|---:|---:|---:|
31: | 8 | 31.4 | 18.2 | 1.73 |
31: | 1 | 26.1 | 15.6 | 1.68 |
31: | 32 | 35.7 | 20.6 | 1.73 |
31: PASS   : DeferredBenchmark::deferredAgainstForward()
"""

# gloam_fog_bench's own output: its first table, the grid sizes, its two closing lines.
FOG_LOG = """\
fog at 1200x720, grid 160x96x96, 6 lights, noise drifting every frame
| what | frame ms | fog cost ms |
|---|---|---|
| no fog | 28.1 | 0 |
fog cost over the grid size (the bench grid's shape scaled)
| grid | froxels | fog frame ms | fog cost ms | grid update ms |
|---|---:|---:|---:|---:|
| 160x96x96 | 1474560 | 111.4 | 83.3 | 72.8 |
| 80x48x48 | 184320 | 41.0 | 12.9 | 6.1 |
fog frame / no-fog frame: 3.97
baseline / froxel fog cost: 18.97
"""

SKY_HEADER = "sun_elevation_deg\tazimuth_from_sun_deg\televation_deg\trelative_error\n"


def sky_samples():
    """A small hemisphere like the test's: 16 azimuths by 8 elevations per sun, the error
    largest near the sun."""
    lines = [SKY_HEADER]
    for sun in (60, 10):
        for row in range(8):
            elevation = 90 * ((row + 0.5) / 8) ** 2
            for column in range(16):
                azimuth = 360 * (column + 0.5) / 16 - 90
                near = math.cos(math.radians(azimuth)) * math.cos(math.radians(elevation - sun))
                lines.append(f"{sun}\t{azimuth:.3f}\t{elevation:.3f}\t{0.01 + 0.5 * max(near, 0) ** 8:.5g}\n")
    return "".join(lines)


class InTemporaryDirectory(unittest.TestCase):
    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()


class PlotInput(InTemporaryDirectory):
    def test_tables_found_among_other_output(self):
        self.assertEqual(plots.read_lights(self.write("lights.log", LIGHTS_LOG)),
                         [(1, 26.1, 15.6), (8, 31.4, 18.2), (32, 35.7, 20.6)])
        self.assertEqual(plots.read_fog_grid(self.write("fog.log", FOG_LOG)),
                         [("80x48x48", 184320, 12.9, 6.1), ("160x96x96", 1474560, 83.3, 72.8)])

    def test_several_light_runs_give_the_best_time_of_each(self):
        # A second run, slower in deferred at 8 lights and faster in forward, with a count
        # the first run does not have.
        second = LIGHTS_LOG.replace("| 8 | 31.4 | 18.2 | 1.73 |", "| 8 | 40.0 | 17.0 | 2.35 |") \
                           .replace("| 32 | 35.7 |", "| 16 | 34.4 | 20.2 | 1.70 |\n31: | 32 | 35.7 |")
        self.assertEqual(plots.read_lights(self.write("1.log", LIGHTS_LOG), self.write("2.log", second)),
                         [(1, 26.1, 15.6), (8, 31.4, 17.0), (16, 34.4, 20.2), (32, 35.7, 20.6)])

    def test_skyview_samples_grouped_by_sun(self):
        maps = plots.read_skyview(self.write("sky.tsv", sky_samples()))
        self.assertEqual(sorted(maps), [10, 60])
        self.assertEqual([len(samples) for samples in maps.values()], [128, 128])

    def test_bad_input_named_with_its_line(self):
        lights_table = LIGHTS_LOG.splitlines(keepends=True)[5:9]
        cases = [
            # (kind, text, what the message says)
            ("lights", "no table here\n", "no table with the columns point lights"),
            ("lights", FOG_LOG, "no table with the columns point lights"),
            ("lights", "".join(lights_table[:2]) + "31: PASS\n", ":1: the table has no rows"),
            ("lights", "".join(lights_table[:3]) + "| 16 | 34.4 | 20.2 |\n", ":4: expected 4 cells, found 3"),
            ("lights", "".join(lights_table[:3]) + "| 16 | nan | 20.2 | 1.7 |\n", ":4: expected a number, found 'nan'"),
            ("lights", "".join(lights_table[:3]) + "| 16 | - | 20.2 | 1.7 |\n", ":4: expected a number, found '-'"),
            ("fog-grid", FOG_LOG.replace("80x48x48", "80x48"), ":9: expected a grid as WxHxD, found '80x48'"),
            ("skyview", "sun\tazimuth\n", ":1: expected the header"),
            ("skyview", SKY_HEADER + "60\t0\t45\n", ":2: expected 4 fields, found 3"),
            ("skyview", SKY_HEADER + "60\t0\t95\t0.1\n", ":2: elevation 95.0 or error 0.1 out of range"),
            ("skyview", SKY_HEADER, "sky.tsv: no samples"),
        ]
        for kind, text, message in cases:
            with self.subTest(kind=kind, message=message):
                path = self.write("sky.tsv" if kind == "skyview" else "bench.log", text)
                with self.assertRaises(plots.PlotError) as raised:
                    plots.KINDS[kind][0](path)
                self.assertIn(message, str(raised.exception))
                self.assertTrue(str(raised.exception).startswith(path))

    def test_main_reports_and_fails_without_writing(self):
        out = os.path.join(self.dir.name, "out.png")
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr):
            status = plots.main(["lights", os.path.join(self.dir.name, "missing.log"), out])
        self.assertEqual(status, 1)
        self.assertRegex(stderr.getvalue(), r"^plots: .*missing\.log: No such file")
        self.assertFalse(os.path.exists(out))


@unittest.skipUnless(importlib.util.find_spec("matplotlib") and importlib.util.find_spec("PIL"),
                     "matplotlib and Pillow are needed to draw (python3-matplotlib)")
class PlotDrawing(InTemporaryDirectory):
    def test_each_kind_drawn_small(self):
        from PIL import Image
        inputs = {"lights": ("lights.log", LIGHTS_LOG), "fog-grid": ("fog.log", FOG_LOG),
                  "skyview": ("sky.tsv", sky_samples())}
        for kind, (name, text) in inputs.items():
            with self.subTest(kind=kind):
                out = os.path.join(self.dir.name, kind + ".png")
                self.assertEqual(plots.main([kind, self.write(name, text), out, "--note", "conditions"]), 0)
                with Image.open(out) as image:
                    self.assertEqual(image.mode, "P")
                    self.assertGreaterEqual(image.width, 600)
                    # Not one flat colour: the plot has lines, text and (for the map) a gradient.
                    self.assertGreater(len(image.getcolors(256) or range(257)), 8)
                    self.assertFalse(image.info.get("Software"))
                self.assertLess(os.path.getsize(out), 100_000)


if __name__ == "__main__":
    unittest.main()
