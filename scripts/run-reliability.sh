#!/usr/bin/env bash
# Reliability runs, one after another (docs/reliability.md):
#   1. the whole tree with AddressSanitizer + UndefinedBehaviorSanitizer, whole test suite
#   2. the independent-handles test with ThreadSanitizer
#   3. the exported-operation tests under valgrind memcheck
#   4. the soak run, natively
#   5. each libFuzzer target for CORVINA_FUZZ_SECONDS (default 60) seconds
# Every step runs even when an earlier one fails; the script fails if any did.
# Build directories: the presets asan (build-asan), tsan (build-tsan), native
# (build, shared with scripts/run-tests.sh) and fuzz (build-fuzz).
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"
fuzz_seconds="${CORVINA_FUZZ_SECONDS:-60}"
fuzz_targets=(exported_operations_fuzzer region_extraction_fuzzer pattern_matcher_fuzzer)
script_start=$SECONDS

# clang with libFuzzer, and valgrind.
source scripts/lib/apt.sh
packages=(clang valgrind libclang-rt-14-dev)
mapfile -t missing < <(missing_packages "${packages[@]}")
if [[ ${#missing[@]} -gt 0 || "${CI:-}" == "true" ]]; then
  install_packages "${packages[@]}" >/dev/null
fi
bash scripts/install-deps.sh >/dev/null

passed=0
failed=0
summary=()
step() {  # step NAME COMMAND...: runs one step, records its result and time
  local name="$1" start=$SECONDS
  shift
  echo "=== ${name}"
  if "$@"; then
    passed=$((passed + 1))
    summary+=("ok      ${name} ($((SECONDS - start)) s)")
  else
    failed=$((failed + 1))
    summary+=("FAILED  ${name} ($((SECONDS - start)) s)")
  fi
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=${root}/tests/reliability/tsan_suppressions.txt"

asan_suite() {
  cmake --preset asan >/dev/null &&
    cmake --build build-asan --parallel "$jobs" &&
    # install_consumer builds an uninstrumented program against the installed
    # static library, which cannot link without the sanitizer runtime.
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -LE soak -E '^install_consumer$'
}

tsan_handles() {
  cmake --preset tsan >/dev/null &&
    cmake --build build-tsan --parallel "$jobs" --target reliability_independent_handles &&
    build-tsan/tests/reliability_independent_handles
}

native_build() {
  cmake --preset native >/dev/null &&
    cmake --build build --parallel "$jobs"
}

# The programs of the tests labelled "exported", plus exported_operations_test,
# each run once whole (GoogleTest programs without their per-case filter).
exported_programs() {
  ctest --test-dir build -L exported --show-only=json-v1 | python3 -c '
import json, shlex, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = [a for a in test.get("command", []) if not a.startswith("--gtest_filter")]
    if command and "cmake" not in command[0].rsplit("/", 1)[-1] and tuple(command) not in seen:
        seen.add(tuple(command))
        print(shlex.join(command))
'
  echo "build/tests/exported_operations_test"
}

valgrind_exported() {
  local programs log failures=0
  programs="$(exported_programs)" || return 1
  log="build/valgrind"
  mkdir -p "$log"
  # One valgrind per program, all at once.
  local -a pids=()
  local i=0
  while IFS= read -r command; do
    i=$((i + 1))
    echo "valgrind: ${command}"
    eval "valgrind -q --error-exitcode=1 --track-origins=yes ${command}" >"${log}/${i}.log" 2>&1 &
    pids+=($!)
  done <<<"$programs"
  for j in "${!pids[@]}"; do
    if ! wait "${pids[$j]}"; then
      failures=$((failures + 1))
      cat "${log}/$((j + 1)).log"
    fi
  done
  echo "valgrind: ${#pids[@]} programs, ${failures} with errors"
  [[ $failures -eq 0 ]]
}

soak() {
  ctest --test-dir build -C soak -L soak --output-on-failure -V | grep -E 'peak resident|tests passed|Failed|FAILED'
}

fuzz() {
  cmake --preset fuzz >/dev/null &&
    cmake --build build-fuzz --parallel "$jobs" --target "${fuzz_targets[@]}" || return 1
  local -a pids=()
  for target in "${fuzz_targets[@]}"; do
    local work="build-fuzz/runs/${target}"
    mkdir -p "${work}/corpus" "${work}/artifacts"
    build-fuzz/fuzz/"${target}" -max_total_time="$fuzz_seconds" -timeout=120 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="${work}/artifacts/" "${work}/corpus" "fuzz/corpus/${target}" \
      >"${work}/log" 2>&1 &
    pids+=($!)
  done
  local status=0
  for j in "${!pids[@]}"; do
    local target="${fuzz_targets[$j]}" work="build-fuzz/runs/${fuzz_targets[$j]}"
    if ! wait "${pids[$j]}"; then
      status=1
      tail -60 "${work}/log"
      echo "${target}: crash input in ${work}/artifacts/; copy it to tests/reliability/crashes/${target}/"
    fi
    echo "${target}: $(grep -Eo 'number_of_executed_units: *[0-9]+' "${work}/log" | grep -Eo '[0-9]+$') executions" \
      "in ${fuzz_seconds} s, corpus $(find "${work}/corpus" -type f | wc -l) inputs," \
      "peak $(grep -Eo 'peak_rss_mb: *[0-9]+' "${work}/log" | grep -Eo '[0-9]+$') MB"
  done
  return $status
}

step "ASan+UBSan build and whole test suite" asan_suite
step "TSan independent handles" tsan_handles
step "native build" native_build
step "valgrind memcheck of the exported-operation tests" valgrind_exported
step "soak" soak
step "fuzzing (${fuzz_seconds} s per target)" fuzz

echo "=== summary (${jobs} cores, $((SECONDS - script_start)) s in all)"
printf '%s\n' "${summary[@]}"
echo "reliability: ${passed} passed, ${failed} failed"
[[ $failed -eq 0 ]]
