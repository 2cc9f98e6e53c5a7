#!/usr/bin/env bash
# Writes the sliders icon: two horizontal sliders, each a track with a round knob, drawn as
# one stroked path in a 24 x 24 view box. Usage: make_sliders_svg.sh OUT.svg
set -euo pipefail
# Upper slider: track (3, 8)-(15, 8), knob of radius 3 at (18, 8).
# Lower slider: track (9, 16)-(21, 16), knob of radius 3 at (6, 16).
path='M3 8H15M21 8A3 3 0 1 1 15 8A3 3 0 1 1 21 8ZM9 16H21M9 16A3 3 0 1 1 3 16A3 3 0 1 1 9 16Z'
cat >"$1" <<SVG
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="800px" height="800px" viewBox="0 0 24 24" fill="none">
  <path d="$path" stroke="#000000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
SVG
