#!/usr/bin/env bash
# Builds the benchmarks in a Release tree, makes their inputs and prints every speed figure beside
# the reference measured in the same run, with the target ratio.
#
#   scripts/bench.sh [repetitions]      (default 5; the medians of the repetitions are compared)
#   TAVIX_FAST_PATHS=OFF scripts/bench.sh   the same without the hand-written fast paths
#
# Needs libbenchmark-dev and libjpeg-turbo-progs (djpeg, cjpeg). The figures and their references
# run in one process with their repetitions interleaved at random, so a load spike on a shared
# machine hits both sides alike; the launch figures and theirs run so in a process of their own. The catalog figures (8) use a generated package of 5,000 items
# (about 1.7 GB on disk, made once through tavix-pack); their peaks are each taken in a process of
# its own.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-bench
reps=${1:-5}
export QT_QPA_PLATFORM=offscreen

for tool in djpeg cjpeg; do
  command -v $tool >/dev/null || { echo "bench.sh: $tool is missing (libjpeg-turbo-progs)" >&2; exit 1; }
done

(cd "$here" && cmake --preset bench -DTAVIX_FAST_PATHS="${TAVIX_FAST_PATHS:-ON}" >/dev/null &&
  cmake --build --preset bench -j2 >/dev/null)

data=$build/bench-data
pack=$build/tools/tavix-pack/tavix-pack
# Raised whenever the inputs change, so that inputs made before are made again.
inputs_version=2
if [[ "$(cat "$data/.complete" 2>/dev/null)" != "$inputs_version" ]]; then
  rm -rf "$data"
  mkdir -p "$data"
  "$build/bench/tavix_bench" --make-inputs "$data" "$build/Tavix"
  # The catalog of 5,000 items (10,000 bitmaps, about 1.7 GB), packed as a catalog maker packs.
  "$pack" build "$data/appbig/dat/pic.dat" "$data/bigcatalog"
  echo "$inputs_version" >"$data/.complete"
fi

# Peak memory of one process: the command's maximum resident set, in KiB.
peak_of() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
# The program started on the sample package and on the one of 5,000 items, showing a hair-style
# page, and the packer building the big one, each in a process of its own.
catpeak_sample=$("$build/bench/tavix_bench" --catalog-peak-rss "$data" app5 | awk '/peak_rss_kib/ {print $2}')
catpeak_big=$("$build/bench/tavix_bench" --catalog-peak-rss "$data" appbig | awk '/peak_rss_kib/ {print $2}')
packpeak=$(peak_of "$pack" build "$build/bench-scratch.dat" "$data/bigcatalog")
rm -f "$build/bench-scratch.dat"

json=$build/bench-result.json
peak=$("$build/bench/tavix_bench" --peak-rss "$data" | awk '/peak_rss_kib/ {print $2}')
# The huge zoomed layer's peak, each in a process of its own, also on a high-DPI screen.
zoompeak=$("$build/bench/tavix_bench" --zoom-peak-rss "$data" | awk '/peak_rss_kib/ {print $2}')
zoompeak2=$(QT_SCALE_FACTOR=2 "$build/bench/tavix_bench" --zoom-peak-rss "$data" \
  | awk '/peak_rss_kib/ {print $2}')
# The face model read and a 12-MP photo shown and analysed, in a process of its own.
facepeak=$("$build/bench/tavix_bench" --face-peak-rss "$data" | awk '/peak_rss_kib/ {print $2}')
# The 12-MP photo with a 2000 x 2000 item on each of the nine item layers, in a process of its own.
itemspeak=$("$build/bench/tavix_bench" --items-peak-rss "$data" | awk '/peak_rss_kib/ {print $2}')
# The same with nine transparent items.
transpeak=$("$build/bench/tavix_bench" --transparent-items-peak-rss "$data" \
  | awk '/peak_rss_kib/ {print $2}')
# The launches (start-ups, the model read and the way to the fit button) in a process of their
# own, as the program starts in a fresh one: beside the other figures' windows, caches and loaded
# model they paid for events and memory no launch meets.
launches='BM_Startup|BM_FaceModelRead|BM_LaunchToFitReady'
TAVIX_BENCH_DATA=$data "$build/bench/tavix_bench" --benchmark_filter="-$launches" \
  --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json --benchmark_format=console >&2
json3=$build/bench-result-launches.json
TAVIX_BENCH_DATA=$data "$build/bench/tavix_bench" --benchmark_filter="$launches" \
  --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json3" --benchmark_out_format=json --benchmark_format=console >&2
# The nudge again on a display of ratio 2 (a process's ratio is fixed), beside its reference.
json2=$build/bench-result-ratio2.json
QT_SCALE_FACTOR=2 TAVIX_BENCH_DATA=$data "$build/bench/tavix_bench" \
  --benchmark_filter='BM_NudgeLargeItem|BM_NudgeTransparentItem|BM_Djpeg1|BM_DjpegLaunch' \
  --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json2" --benchmark_out_format=json --benchmark_format=console >&2

python3 - "$json" "$peak" "$reps" "$zoompeak" "$zoompeak2" "$catpeak_sample" "$catpeak_big" \
  "$packpeak" "${facepeak:-0}" "$json2" "${itemspeak:-0}" "$json3" "${transpeak:-0}" <<'PY'
import json, sys

peak_kib = int(sys.argv[2])
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
wall, cpu = {}, {}
# One repetition gives no aggregates: its single run is its median.
single = int(sys.argv[3]) == 1
# The ratio-2 run's figures are kept under their names with "@2".
for path, suffix in ((sys.argv[1], ""), (sys.argv[12], ""), (sys.argv[10], "@2")):
    for r in json.load(open(path))["benchmarks"]:
        if (r.get("run_type") == "iteration") if single else (r.get("aggregate_name") == "median"):
            name = r["run_name"].split("/")[0] + suffix
            wall[name] = r["real_time"] * scale[r["time_unit"]]
            # The tools' processor time is their own (children), ours is the whole process's.
            cpu[name] = r["tool_cpu_ms"] if "tool_cpu_ms" in r else r["cpu_time"] * scale[r["time_unit"]]

def tools(t):
    # The tools' launch cost (a 16 x 16 picture) is taken off their times.
    return {
        "djpeg x5": t["BM_Djpeg5"] - 5 * t["BM_DjpegLaunch"],
        "djpeg x1": t["BM_Djpeg1"] - t["BM_DjpegLaunch"],
        "djpeg x1 @2": t["BM_Djpeg1@2"] - t["BM_DjpegLaunch@2"],
        "cjpeg -q100": t["BM_CjpegComposite"] - t["BM_CjpegLaunch"],
        "cjpeg transp": t["BM_CjpegTransparentComposite"] - t["BM_CjpegLaunch"],
        "copy 2000^2": t["BM_Copy2000"],
        "album of 5": t["BM_Startup5"],
        "album page": t["BM_AlbumPage"],
        "after resize": t["BM_PaintResized"],
        "sample pkg": t["BM_StartupSampleCatalog"],
        "sample page": t["BM_PackagePageSample"],
        "start+model": t["BM_Startup5"] + t["BM_FaceModelRead"],
        "frame full": t["BM_FaceFrameAnalyse"],
    }

ref_wall, ref_cpu = tools(wall), tools(cpu)
rows = [
    ("1 album page, five 12-MP JPEGs", "BM_AlbumPage", "djpeg x5", 0.3),
    ("2 apply a 12-MP photo", "BM_ApplyPhoto", "djpeg x1", 1.2),
    ("  its full decode alone", "BM_DecodeFull", "djpeg x1", None),
    ("3 save at scale 4, nine layers", "BM_SaveScale4", "cjpeg -q100", 1.5),
    ("4 rotate 2000x2000 by 30 deg", "BM_Rotate2000", "copy 2000^2", 10.0),
    ("  the same, item on white", "BM_RotateNecklace2000", "copy 2000^2", None),
    ("4 blend 2000x2000 layer", "BM_Blend2000", "copy 2000^2", None),
    ("4 blend glasses 200x70", "BM_BlendGlasses", "copy 2000^2", None),
    ("4 necklace shadow 2000x2000", "BM_Shadow2000", "copy 2000^2", None),
    ("4 transparent 2000x2000 on photo", "BM_Transparent2000", "copy 2000^2", 10.0),
    ("  the same, turned 30 deg", "BM_Transparent2000Turned", "copy 2000^2", None),
    ("  the same, shown 4x smaller", "BM_Transparent2000Reduced", "copy 2000^2", None),
    ("  the same, with its shadow", "BM_Transparent2000Shadow", "copy 2000^2", None),
    ("5 start-up, album of 2000", "BM_Startup2000", "album of 5", 1.2),
    ("  paint 12-MP 489x506, cached", "BM_PaintCached", "after resize", None),
    ("7 zoom click+paint, 8800x6600", "BM_ZoomHugeLayer", "djpeg x1", 0.25),
    ("9 start-up, 5,000-item package", "BM_StartupBigCatalog", "sample pkg", 1.1),
    ("9 its hair-style page of five", "BM_PackagePageBig", "sample page", 1.2),
    ("8 analyse a shown 12-MP face", "BM_FaceAnalyse", "djpeg x1", 1.5),
    ("  a 640x480 frame, full analysis", "BM_FaceFrameAnalyse", "djpeg x1", None),
    ("  its points from the last box", "BM_FaceFramePointsInBox", "frame full", None),
    ("8 start-up, model present", "BM_Startup5FaceModel", "album of 5", 1.1),
    ("8 launch to fit button ready", "BM_LaunchToFitReady", "start+model", 1.2),
    ("  the model read alone", "BM_FaceModelRead", "start+model", None),
    ("10 nudge 2000^2 item on 12 MP", "BM_NudgeLargeItem", "djpeg x1", 0.1),
    ("   the same, display ratio 2", "BM_NudgeLargeItem@2", "djpeg x1 @2", 0.1),
    ("12 nudge 2000^2 transparent item", "BM_NudgeTransparentItem", "djpeg x1", 0.1),
    ("   the same, display ratio 2", "BM_NudgeTransparentItem@2", "djpeg x1 @2", 0.1),
    ("12 save scale 4, nine transparent", "BM_SaveScale4Transparent", "cjpeg transp", 1.5),
    ("11 open a look, 12 MP + 9 items", "BM_OpenLook", "djpeg x1", 1.5),
    ("11 history page among 200 looks", "BM_HistoryPage", "album page", 1.2),
    ("11 compare window, four looks", "BM_CompareFourLooks", "djpeg x1", 1.0),
]

def verdict(ratio, target):
    return "" if target is None else ("PASS" if ratio <= target else "MISS")

print()
print(f"{'':32} {'---------- wall clock ----------':>33}   {'---------- processor time ----------':>38}")
print(f"{'figure':32} {'measured':>10} {'reference':>10} {'ratio':>7}     {'measured':>10} {'reference':>10} {'ratio':>7}    {'reference':12} {'target':>6}")
for label, name, refname, target in rows:
    rw, rc = wall[name] / ref_wall[refname], cpu[name] / ref_cpu[refname]
    tgt = "" if target is None else f"<={target:g}"
    print(f"{label:32} {wall[name]:8.2f}ms {ref_wall[refname]:8.2f}ms {rw:7.3f} {verdict(rw, target):4}"
          f" {cpu[name]:8.2f}ms {ref_cpu[refname]:8.2f}ms {rc:7.3f} {verdict(rc, target):4}"
          f"  {refname:12} {tgt:>6}")
peak_mb = peak_kib / 1024
print(f"{'6 peak RSS after the album page':32} {peak_mb:8.1f}MB {'':31} {'':31} {'':12} {'<=300':>6}  "
      + ("PASS" if peak_mb <= 300 else "MISS"))
for label, arg in (("7 peak RSS, zoomed layer", 4), ("  the same, QT_SCALE_FACTOR=2", 5)):
    mb = int(sys.argv[arg]) / 1024
    print(f"{label:32} {mb:8.1f}MB {'':31} {'':31} {'':12} {'<400':>6}  "
          + ("PASS" if mb < 400 else "MISS"))
catalog_mb = (int(sys.argv[7]) - int(sys.argv[6])) / 1024
print(f"{'9 peak RSS, 5,000 items - sample':32} {catalog_mb:8.1f}MB {'':31} {'':31} {'':12} {'<=30':>6}  "
      + ("PASS" if catalog_mb <= 30 else "MISS")
      + f"   ({int(sys.argv[7]) / 1024:.1f} - {int(sys.argv[6]) / 1024:.1f} MB)")
pack_mb = int(sys.argv[8]) / 1024
print(f"{'9 tavix-pack build peak RSS':32} {pack_mb:8.1f}MB {'':31} {'':31} {'':12} {'<=100':>6}  "
      + ("PASS" if pack_mb <= 100 else "MISS"))
face_mb = int(sys.argv[9]) / 1024
print(f"{'8 peak RSS, face model + 12 MP':32} {face_mb:8.1f}MB {'':31} {'':31} {'':12} {'<=300':>6}  "
      + ("PASS" if 0 < face_mb <= 300 else "MISS"))
items_mb = int(sys.argv[11]) / 1024
print(f"{'10 peak RSS, 12 MP + 9 x 2000^2':32} {items_mb:8.1f}MB {'':31} {'':31} {'':12} {'<=300':>6}  "
      + ("PASS" if 0 < items_mb <= 300 else "MISS"))
trans_mb = int(sys.argv[13]) / 1024
print(f"{'12 peak RSS, 12 MP + 9 transp.':32} {trans_mb:8.1f}MB {'':31} {'':31} {'':12} {'<=400':>6}  "
      + ("PASS" if 0 < trans_mb <= 400 else "MISS"))
print(f"\nmedians of {sys.argv[3]} randomly interleaved repetitions; tool launch taken off "
      f"(wall/cpu): djpeg {wall['BM_DjpegLaunch']:.1f}/{cpu['BM_DjpegLaunch']:.1f} ms, "
      f"cjpeg {wall['BM_CjpegLaunch']:.1f}/{cpu['BM_CjpegLaunch']:.1f} ms; "
      f"composite alone {wall['BM_CompositeScale4']:.1f}/{cpu['BM_CompositeScale4']:.1f} ms")
PY

# The live mirror on the recorded sequence (300 frames of 640 x 480, the sample portrait moved,
# turned by up to 20 degrees and scaled) fed through the camera window by a scripted camera, with
# a look of catalog-size items: each frame analysed, its items placed and drawn, the picture
# mirrored and handed to the view. In a process of its own.
"$build/bench/tavix_bench" --tracker-figures | python3 -c '
import sys
got = dict(line.split() for line in sys.stdin if line.strip())
got["tracker_peak_mb"] = float(got["tracker_peak_rss_kib"]) / 1024
dropped = got["tracker_dropped_at_30fps"]
rows = [
    ("mirror frames analysed+drawn /s", "tracker_fps", ">=", 25, "/s"),
    ("mirror arrival to drawn, median", "tracker_latency_median_ms", "<=", 40, "ms"),
    ("mirror processor use, 30 fps in", "tracker_cores_at_30fps", "<=", 1.2, " cores"),
    ("mirror glasses centre, p95 error", "tracker_glasses_error_p95_eye_distances", "<=", 0.1, " eye d"),
    ("mirror still glasses centre, sd", "tracker_still_glasses_sd_px", "<=", 0.5, "px"),
    ("mirror peak RSS, window running", "tracker_peak_mb", "<=", 350, "MB"),
]
print()
for label, key, op, target, unit in rows:
    v = float(got[key])
    ok = v >= target if op == ">=" else v <= target
    print(f"{label:32} {v:10.3f}{unit:7} {op}{target:g}  " + ("PASS" if ok else "MISS"))
dropped_label = "   frames dropped at 30 fps in"
print(f"{dropped_label:32} {dropped:>10}")
'
