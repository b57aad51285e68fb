#!/usr/bin/env bash
# Cuts the coastlines shipped beside the examples (examples/*_coastline.geojson) from the GSHHG
# shorelines that Debian packages for GMT. Run once by whoever refreshes the files; neither the
# build nor the tests need GMT:
#   sudo apt-get install gmt gmt-gshhg-low
#   examples/cut_coastlines.sh
# Each region is the stations' extent widened by a few degrees, so that a plot of the example
# shows the coast to its edges. Low resolution (-Dl), shorelines of land and lakes (levels 1 and 2,
# -A0/0/2), coordinates rounded to 0.001 degrees (about 100 m, finer than the data).
set -euo pipefail
cd "$(dirname "$0")"
cut() {  # NAME REGION
  gmt coast -R"$2" -Dl -W -M -A0/0/2 | python3 -c '
import json, sys
lines, cur = [], []
for row in sys.stdin:
    if row.startswith(">"):
        if len(cur) > 1: lines.append(cur)
        cur = []
        continue
    p = [round(float(v), 3) for v in row.split()[:2]]
    if not cur or cur[-1] != p: cur.append(p)
if len(cur) > 1: lines.append(cur)
json.dump({"type": "FeatureCollection", "name": sys.argv[1],
           "features": [{"type": "Feature", "properties": {"source": "GSHHG low resolution shorelines, levels 1-2"},
                         "geometry": {"type": "MultiLineString", "coordinates": lines}}]},
          sys.stdout, separators=(",", ":"))
' "$1" > "$1.geojson"
  echo "$1.geojson: $(wc -c < "$1.geojson") bytes"
}
cut norcal_coastline -129/-114/34/46
cut alps_coastline -9/21/39/55
cut aegean_anatolia_coastline 15/49/31/48
