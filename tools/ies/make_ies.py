#!/usr/bin/env python3
"""Writes the six photometric profiles of the fog scene, l0.ies to l5.ies, in the IES LM-63
text format.  Usage: make_ies.py OUTDIR

Each profile is a smooth model of a real kind of luminaire, sampled on its angle grid (type C
photometry: vertical angle 0 points straight down, 180 straight up; horizontal angle 0 lies
along the luminaire's length) and scaled so that its largest table value is the luminaire's
peak candela, exactly.  The output depends on nothing but this file, so running it again
gives the same bytes; a test regenerates the files and compares them with the shipped ones.
"""

import math
import os
import sys


def steps(start, stop, step):
    """Angles from start to stop inclusive in equal steps, in degrees."""
    count = int(round((stop - start) / step)) + 1
    return [start + i * step for i in range(count)]


def sin_d(deg):
    return math.sin(math.radians(deg))


def cos_d(deg):
    return math.cos(math.radians(deg))


def gauss(x, centre, width):
    return math.exp(-((x - centre) / width) ** 2)


# Relative intensity models f(vertical, horizontal), degrees, any positive scale.
# Horizontal asymmetry is weighted by sin(vertical), so that the nadir and the zenith,
# which every horizontal plane shares, get one value.

def wall_washer(v, h):
    # Throws its light sideways towards the wall at horizontal 180, peaking about 40 degrees
    # off the nadir, narrow across the wall; nothing above the horizontal.
    across = 1.0 + 0.9 * sin_d(v) * cos_d(h - 180.0)
    lateral = 0.15 + 0.85 * gauss(h, 180.0, 40.0)
    shape = 1.0 + (lateral * across - 1.0) * sin_d(v)
    return gauss(v, 40.0, 13.0) * shape * max(cos_d(v), 0.0) ** 0.35


def downlight(v, _h):
    # Recessed downlight: a cosine-power beam of about 48 degrees full width at half peak,
    # cut off at the ceiling.
    return max(cos_d(v), 0.0) ** 8


def flood_with_uplight(v, h):
    # Suspended wide flood: a batwing downward lobe, wider across (horizontal 90) than along,
    # and a weak diffuse uplight through the top.
    if v <= 90.0:
        c = cos_d(v)
        s = sin_d(v)
        across = 0.6 + 0.4 * sin_d(h) ** 2
        return c ** 3 * (1.0 + 2.6 * s * s * across)
    return 0.1 * (-cos_d(v)) ** 2


def globe_pendant(v, _h):
    # Opal globe with a darkened top: strongest downward, falling smoothly to nothing at the
    # zenith (about three quarters of the lamp's lumens leave the globe).
    return ((1.0 + cos_d(v)) / 2.0) ** 1.65


def roadway(v, h):
    # Street light (medium, two-lobed): two beams about 66 degrees off the nadir, thrown along
    # the road on either side of the street side (horizontal 90), no light above the horizontal.
    along = 0.2 + 0.8 * (gauss(h, 68.0, 22.0) + gauss(h, 112.0, 22.0))
    downward = 0.2 * cos_d(v) ** 2
    beam = gauss(v, 66.0, 9.0) * (1.0 + (along - 1.0) * sin_d(v))
    return (downward + beam) * max(cos_d(v), 0.0) ** 0.25


def narrow_spot(v, _h):
    # Narrow spot: a beam of about 8 degrees full width at half peak with a faint spill.
    return gauss(v, 0.0, 4.8) + 0.0015 * cos_d(v) ** 2


PROFILES = [
    {
        "file": "l0.ies",
        "version": "IESNA:LM-63-2002",
        "keywords": [
            ("TEST", "DM-0001 generated wall washer"),
            ("TESTLAB", "Duskmere photometry (generated)"),
            ("ISSUEDATE", "01-JAN-2026"),
            ("MANUFAC", "Duskmere"),
            ("LUMCAT", "DM-WW-51"),
            ("LUMINAIRE", "Asymmetric LED wall washer, clear lens"),
            ("LAMP", "LED module, 51 W"),
        ],
        "lumens": -1, "units": 2, "size": (0.30, 0.12, 0.06), "watts": 51,
        "vertical": steps(0.0, 90.0, 2.5),
        "horizontal": steps(90.0, 270.0, 5.0),
        "peak": 4843.8, "model": wall_washer,
    },
    {
        "file": "l1.ies",
        "version": "IESNA:LM-63-1995",
        "keywords": [
            ("TEST", "DM-0002 generated downlight"),
            ("MANUFAC", "Duskmere"),
            ("LUMCAT", "DM-DL-14"),
            ("LUMINAIRE", "Recessed LED downlight, 90 mm reflector"),
            ("LAMP", "LED module, 14 W"),
        ],
        "lumens": -1, "units": 2, "size": (0.09, 0.09, 0.04), "watts": 14,
        "vertical": steps(0.0, 90.0, 2.5),
        "horizontal": [0.0],
        "peak": 2244.1, "model": downlight,
    },
    {
        "file": "l2.ies",
        "version": "IESNA:LM-63-2002",
        "keywords": [
            ("TEST", "DM-0003 generated pendant flood"),
            ("TESTLAB", "Duskmere photometry (generated)"),
            ("ISSUEDATE", "01-JAN-2026"),
            ("MANUFAC", "Duskmere"),
            ("LUMCAT", "DM-PF-83"),
            ("LUMINAIRE", "Suspended wide flood with uplight, prismatic diffuser"),
            ("LAMP", "LED module, 83 W"),
        ],
        "lumens": -1, "units": 2, "size": (0.60, 0.30, 0.08), "watts": 83,
        "vertical": steps(0.0, 180.0, 2.5),
        "horizontal": steps(0.0, 180.0, 5.0),
        "peak": 3659.3, "model": flood_with_uplight,
    },
    {
        "file": "l3.ies",
        "version": "IESNA:LM-63-2002",
        "keywords": [
            ("TEST", "DM-0004 generated globe pendant"),
            ("TESTLAB", "Duskmere photometry (generated)"),
            ("ISSUEDATE", "01-JAN-2026"),
            ("MANUFAC", "Duskmere"),
            ("LUMCAT", "DM-GP-100"),
            ("LUMINAIRE", "Opal glass globe pendant, darkened top"),
            ("LAMP", "Metal halide, 100 W, 9000 lm"),
        ],
        "lumens": 9000, "units": 1, "size": (1.0, 1.0, 1.0), "watts": 100,
        "vertical": steps(0.0, 60.0, 5.0) + steps(62.5, 90.0, 2.5) + [95.0]
        + steps(105.0, 175.0, 10.0) + [180.0],
        "horizontal": [0.0],
        "peak": 1425.0, "model": globe_pendant,
    },
    {
        "file": "l4.ies",
        "version": "IESNA:LM-63-2002",
        "keywords": [
            ("TEST", "DM-0005 generated roadway luminaire"),
            ("TESTLAB", "Duskmere photometry (generated)"),
            ("ISSUEDATE", "01-JAN-2026"),
            ("MANUFAC", "Duskmere"),
            ("LUMCAT", "DM-RW-250"),
            ("LUMINAIRE", "Cobra head street light, flat glass, medium two-lobed"),
            ("LAMP", "High pressure sodium, 250 W, 22000 lm"),
        ],
        "lumens": 22000, "units": 1, "size": (1.6, 0.9, 0.0), "watts": 250,
        "vertical": steps(0.0, 60.0, 5.0) + steps(62.5, 90.0, 2.5),
        "horizontal": [0.0, 5.0] + steps(15.0, 85.0, 10.0) + [90.0, 95.0]
        + steps(105.0, 175.0, 10.0) + [180.0],
        "peak": 10333.0, "model": roadway,
    },
    {
        "file": "l5.ies",
        "version": "IESNA91",
        "keywords": [
            ("TEST", "DM-0006 generated narrow spot"),
            ("MANUFAC", "Duskmere"),
            ("LUMCAT", "DM-NS-140"),
            ("LUMINAIRE", "Narrow spot projector, faceted reflector"),
            ("LAMP", "Metal halide, 140 W"),
        ],
        "lumens": -1, "units": 2, "size": (0.20, 0.20, 0.25), "watts": 140,
        "vertical": steps(0.0, 90.0, 1.0),
        "horizontal": [0.0],
        "peak": 322186.9, "model": narrow_spot,
    },
]


def number(x):
    """Shortest plain decimal: 2.5 as '2.5', 90.0 as '90'."""
    text = ("%.4f" % x).rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def wrapped(values, per_line=10):
    """Numbers as lines of at most per_line values (LM-63 lines stay under 132 characters)."""
    return [" ".join(values[i:i + per_line]) for i in range(0, len(values), per_line)]


def candela_table(profile):
    """Rows per horizontal angle, scaled so that the largest value is the peak, to 0.1 cd."""
    rows = [[profile["model"](v, h) for v in profile["vertical"]] for h in profile["horizontal"]]
    largest = max(max(row) for row in rows)
    return [[round(profile["peak"] * f / largest, 1) for f in row] for row in rows]


def ies_text(profile):
    lines = [profile["version"]]
    lines += ["[%s] %s" % keyword for keyword in profile["keywords"]]
    lines.append("TILT=NONE")
    width, length, height = profile["size"]
    # lamps, lumens per lamp, candela multiplier, vertical and horizontal angle counts,
    # photometric type, units, luminous opening width, length and height
    lines.append(" ".join([
        "1", number(profile["lumens"]), "1",
        str(len(profile["vertical"])), str(len(profile["horizontal"])),
        "1", str(profile["units"]), number(width), number(length), number(height)]))
    # ballast factor, ballast-lamp photometric factor (future use), input watts
    lines.append("1.0 1.0 %s" % number(profile["watts"]))
    lines += wrapped([number(v) for v in profile["vertical"]])
    lines += wrapped([number(h) for h in profile["horizontal"]])
    for row in candela_table(profile):
        lines += wrapped(["%.1f" % c for c in row])
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_ies.py OUTDIR\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for profile in PROFILES:
        with open(os.path.join(argv[1], profile["file"]), "w", newline="") as out:
            out.write(ies_text(profile))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
