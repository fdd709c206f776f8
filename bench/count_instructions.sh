#!/usr/bin/env bash
# Instructions per call of every counted case of bench/process_profile: on
# arm64 under qemu-aarch64 with the insncount plugin (-cpu max, which has the
# dot-product instructions, and cortex-a53, which has not), and on x86-64
# under callgrind. Each count is the difference of two runs that differ only
# in their number of calls, so start-up and the first call's one-off work
# cancel out; runs are single-threaded and made in a bare environment with
# stdout to /dev/null, so that totals repeat to the instruction.
#
# Usage: bench/count_instructions.sh [native-build-dir] [arm64-build-dir]
# (defaults build and build-arm64, each with process_profile built). Set
# CASES to a subset, e.g. CASES="32:y8 64:y8". Needs qemu-user, gcc (for the
# plugin, ../shared/tools/insncount/build.sh) and valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
arm64=${2:-build-arm64}
plugin=$(bash ../shared/tools/insncount/build.sh 2>/dev/null | tail -n1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# side:case, and the numbers of calls of the two runs (rotated searches do a
# hundred times the work of a call at angle 0).
cases=${CASES:-"32:y8 64:y8 32:y16 64:y16 32:yuv420sp 64:yuv420sp 32:rgb24 64:rgb24 32:rot30 64:rot30 32:rot180 64:rot180 32:prune30 64:prune30 32:prune180 64:prune180"}
calls() { case $1 in rot* | prune*) echo "1 3" ;; *) echo "11 51" ;; esac; }

# Per-call instructions from two counts of calls lo and hi.
per_call() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f", (b - a) / n }'; }

qemu_count() {  # cpu side case calls -> total instructions
  env -i qemu-aarch64 -L / -cpu "$1" -plugin "$plugin,out=$work/report" \
    "$arm64/bench/process_profile" "$2" "$3" "$4" >/dev/null
  awk '$2 == "insns" { print $3 }' "$work/report"
}

callgrind_count() {  # side case calls -> total instructions
  env -i valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" \
    "$native/bench/process_profile" "$1" "$2" "$3" >/dev/null 2>"$work/log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

printf '| %-6s | %-9s | %15s | %15s | %15s |\n' side case "arm64 -cpu max" "arm64 cortex-a53" "x86-64"
printf '|--------|-----------|-----------------|-----------------|-----------------|\n'
for entry in $cases; do
  side=${entry%%:*} name=${entry#*:}
  read -r lo hi < <(calls "$name")
  row=()
  for cpu in max cortex-a53; do
    row+=("$(per_call "$(qemu_count "$cpu" "$side" "$name" "$lo")" "$(qemu_count "$cpu" "$side" "$name" "$hi")" \
      $((hi - lo)))")
  done
  row+=("$(per_call "$(callgrind_count "$side" "$name" "$lo")" "$(callgrind_count "$side" "$name" "$hi")" \
    $((hi - lo)))")
  printf '| %-6s | %-9s | %15s | %15s | %15s |\n' "$side" "$name" "${row[@]}"
done
