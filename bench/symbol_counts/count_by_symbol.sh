#!/usr/bin/env bash
# Instructions per call of one bench/process_profile case on arm64, function
# by function: the symbol_counts plugin's reports of two runs that differ
# only in their number of calls, differenced, demangled and sorted.
#
# Usage: bench/symbol_counts/count_by_symbol.sh SIDE CASE [CPU] [TOP] [arm64-build-dir]
# e.g.   bench/symbol_counts/count_by_symbol.sh 32 y8 cortex-a53 12
# Needs qemu-user, gcc, and QEMU's plugin header, which
# ../shared/tools/insncount/build.sh fetches into ${INSNCOUNT_BUILD:-/tmp/insncount}.
set -euo pipefail
cd "$(dirname "$0")/../.."
side=$1 name=$2 cpu=${3:-max} top=${4:-15} arm64=${5:-build-arm64}
include=${INSNCOUNT_BUILD:-/tmp/insncount}
[ -f "$include/qemu-plugin.h" ] || bash ../shared/tools/insncount/build.sh >/dev/null 2>&1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -std=gnu11 -O2 -Wall -shared -fPIC -fvisibility=hidden -I"$include" \
  bench/symbol_counts/symbol_counts.c -o "$work/libsymbol_counts.so" -lpthread
case $name in rot*) lo=1 hi=2 ;; *) lo=11 hi=51 ;; esac
for n in $lo $hi; do
  env -i qemu-aarch64 -L / -cpu "$cpu" -plugin "$work/libsymbol_counts.so,out=$work/$n" \
    "$arm64/bench/process_profile" "$side" "$name" "$n" >/dev/null
done
awk -v calls=$((hi - lo)) '
  FNR == NR { lo[$2] = $1; next }
  { d = ($1 - lo[$2]) / calls; if (d != 0) { total += d; print d, $2 } }
  END { print total, "(total)" }' "$work/$lo" "$work/$hi" |
  sort -k1,1nr | head -n $((top + 1)) | c++filt | sed "s/templateMatching:://g; s/(anonymous namespace):://g" |
  awk 'NR == 1 { total = $1 } { printf "%12.0f %6.1f%%  %s\n", $1, 100 * $1 / total, substr($0, index($0, " ") + 1, 110) }'
