#!/usr/bin/env bash
# Builds the benchmarks in a Release tree, makes their inputs and prints every speed figure beside
# the reference measured in the same run, with the target ratio.
#
#   scripts/bench.sh [repetitions]      (default 5; the medians of the repetitions are compared)
#
# Needs libbenchmark-dev and libjpeg-turbo-progs (djpeg, cjpeg). The figures and their references
# run in one process with their repetitions interleaved at random, so a load spike on a shared
# machine hits both sides alike.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-bench
reps=${1:-5}
export QT_QPA_PLATFORM=offscreen

for tool in djpeg cjpeg; do
  command -v $tool >/dev/null || { echo "bench.sh: $tool is missing (libjpeg-turbo-progs)" >&2; exit 1; }
done

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAVIX_BUILD_BENCH=ON -DTAVIX_BUILD_TESTS=OFF -DTAVIX_BUILD_CONTENT=ON >/dev/null
cmake --build "$build" --target tavix_bench tavix_content -j2 >/dev/null

data=$build/bench-data
if [[ ! -f $data/.complete ]]; then
  rm -rf "$data"
  mkdir -p "$data"
  "$build/bench/tavix_bench" --make-inputs "$data" "$build/Tavix"
  touch "$data/.complete"
fi

json=$build/bench-result.json
peak=$("$build/bench/tavix_bench" --peak-rss "$data" | awk '/peak_rss_kib/ {print $2}')
TAVIX_BENCH_DATA=$data "$build/bench/tavix_bench" \
  --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json --benchmark_format=console >&2

python3 - "$json" "$peak" "$reps" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
peak_kib = int(sys.argv[2])
ms = {}
for r in runs:
    if r.get("aggregate_name") == "median":
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
        ms[r["run_name"]] = r["real_time"] * unit

# The tools' launch cost (a 16 x 16 picture) is taken off their times.
djpeg_launch = ms["BM_DjpegLaunch"]
cjpeg_launch = ms["BM_CjpegLaunch"]
djpeg5 = ms["BM_Djpeg5"] - 5 * djpeg_launch
djpeg1 = ms["BM_Djpeg1"] - djpeg_launch
cjpeg = ms["BM_CjpegComposite"] - cjpeg_launch
copy = ms["BM_Copy2000"]

rows = [
    ("1 album page, five 12-MP JPEGs", ms["BM_AlbumPage"], djpeg5, "djpeg x5", 0.3),
    ("2 apply a 12-MP photo", ms["BM_ApplyPhoto"], djpeg1, "djpeg x1", 1.2),
    ("3 save at scale 4, nine layers", ms["BM_SaveScale4"], cjpeg, "cjpeg -q100", 1.5),
    ("4 rotate 2000x2000 by 30 deg", ms["BM_Rotate2000"], copy, "copy 2000^2", 10.0),
    ("4 blend 2000x2000 layer", ms["BM_Blend2000"], copy, "copy 2000^2", None),
    ("4 blend glasses 200x70", ms["BM_BlendGlasses"], copy, "copy 2000^2", None),
    ("4 necklace shadow 2000x2000", ms["BM_Shadow2000"], copy, "copy 2000^2", None),
    ("5 start-up, album of 2000", ms["BM_Startup2000"], ms["BM_Startup5"], "album of 5", 1.2),
    ("  paint 12-MP on 489x506 (cached)", ms["BM_PaintCached"], ms["BM_PaintResized"],
     "after resize", None),
]
print()
print(f"{'figure':36} {'measured':>11} {'reference':>11} {'':12} {'ratio':>7} {'target':>7}  result")
for name, value, ref, refname, target in rows:
    ratio = value / ref
    verdict = "" if target is None else ("PASS" if ratio <= target else "MISS")
    tgt = "" if target is None else f"<={target:g}"
    print(f"{name:36} {value:9.2f}ms {ref:9.2f}ms {refname:12} {ratio:7.3f} {tgt:>7}  {verdict}")
peak_mb = peak_kib / 1024
print(f"{'6 peak RSS after the album page':36} {peak_mb:9.1f}MB {'':11} {'':12} {'':7} {'<=300':>7}  "
      + ("PASS" if peak_mb <= 300 else "MISS"))
print(f"\nmedians of {sys.argv[3]} interleaved repetitions; tool launch taken off: djpeg {djpeg_launch:.2f} ms, cjpeg {cjpeg_launch:.2f} ms; "
      f"composite alone {ms['BM_CompositeScale4']:.2f} ms")
PY
