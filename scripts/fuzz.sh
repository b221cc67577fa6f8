#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each in turn for SECONDS
# (default 600). Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default: every target)
#
# Each target starts from its committed seeds (fuzz/corpus/TARGET) and keeps what it finds in
# fuzz/corpus-work/TARGET (not committed). Crashing inputs go to fuzz/crashes/TARGET; commit them
# together with the fix, so the normal test run replays them for ever. Logs are in
# fuzz/corpus-work/TARGET.log. Two runs may share the build: the build step is locked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The targets and their longest inputs: fuzz/targets.txt, shared with the build and the replay.
mapfile -t all_targets < <(awk '/^[A-Za-z]/ {print $1}' "$root/fuzz/targets.txt")

seconds=600
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $target "* ]] || { echo "unknown target: $target" >&2; exit 2; }
done

max_len() { awk -v t="$1" '$1 == t {print $2}' "$root/fuzz/targets.txt"; }

build=${TAVIX_FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$root/fuzz/corpus-work"
(
  flock 9
  if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
  fi
  cmake --build "$build" --target "${targets[@]}" --parallel "${TAVIX_FUZZ_JOBS:-2}"
) 9>"$root/fuzz/corpus-work/.build.lock"

export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
summary=()
for target in "${targets[@]}"; do
  work=$root/fuzz/corpus-work/$target
  crashes=$root/fuzz/crashes/$target
  log=$root/fuzz/corpus-work/$target.log
  mkdir -p "$work" "$crashes"
  options=(-max_len="$(max_len "$target")" -rss_limit_mb=2048 -timeout=10
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/")
  [ -f "$root/fuzz/dict/$target.dict" ] && options+=(-dict="$root/fuzz/dict/$target.dict")
  echo "== $target for $seconds s (log: $log)"
  status=0
  "$build/fuzz/$target" "${options[@]}" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1 ||
    status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  line="#${runs:-?} DONE $target: ${runs:-?} runs in ${time:-?} s, corpus $(ls "$work" | wc -l) files"
  if [ $status -ne 0 ]; then
    line+=", FAILED (status $status; see $log and $crashes)"
    failed+=("$target")
  fi
  echo "$line"
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ]
