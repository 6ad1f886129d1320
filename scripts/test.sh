#!/usr/bin/env bash
# Set up, build and run every test: the default edition, then the factory edition with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# The tests run under the C locale, and those that read or show numbers (the label `locales`)
# once more under an Italian one: a decimal comma, and the system's messages in Italian. The
# Italian locale is made here, in a folder of its own, so that a machine without it has it too.
export LC_ALL=C.UTF-8
unset LANGUAGE
italian=$(mktemp -d)
trap 'rm -rf "$italian"' EXIT
localedef -i it_IT -f UTF-8 "$italian/it_IT.UTF-8"
# A locale that did not take would let the second run pass under C.
if [ "$(LOCPATH="$italian" LC_ALL=it_IT.UTF-8 locale -k decimal_point)" != 'decimal_point=","' ]; then
  echo "the Italian locale made in $italian does not take" >&2
  exit 1
fi

# Each phase says how long it took, so that a slow run shows where its time went.
phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "-- time: $name $((SECONDS - start)) s"
}

run_edition() {
  local dir=$1
  shift
  phase configure cmake -S . -B "$dir" -G Ninja -DQVR_WERROR=ON "$@"
  phase build cmake --build "$dir" -j "$jobs"
  check_tiers "$dir"
  # Fast tier first, so that a broken unit fails before the slow tiers start. Unit programs keep
  # the cores busy; live and window tests mostly wait for peers, windows and time-outs, so
  # several run per core.
  local tier parallel
  for tier in unit live window; do
    echo "-- tier $tier"
    parallel=$jobs
    [ "$tier" = unit ] || parallel=$((jobs * 4))
    phase "tier $tier" ctest --test-dir "$dir" --output-on-failure -j "$parallel" --timeout 300 -L "^${tier}\$"
  done
  # The project files' fuzz tests, which read no number text that a locale could change and take
  # most of their program's time, run under C only.
  echo "-- the tests that read or show numbers, under an Italian locale"
  phase "italian locale" env LOCPATH="$italian" LC_ALL=it_IT.UTF-8 LANG=it_IT.UTF-8 GTEST_FILTER='-ProjectFileFuzz.*' \
    ctest --test-dir "$dir" --output-on-failure -j $((jobs * 4)) --timeout 300 -L '^locales$'
}

count_tests() {
  ctest --test-dir "$1" -N "${@:2}" | sed -n 's/^Total Tests: //p'
}

# Every test carries exactly one tier label: none outside the tiers, and the tiers add up to all.
check_tiers() {
  local dir=$1 total unit live window
  total=$(count_tests "$dir")
  local untiered
  untiered=$(count_tests "$dir" -LE '^(unit|live|window)$')
  if [ "$untiered" != 0 ]; then
    echo "tests without a tier label (unit, live or window):" >&2
    ctest --test-dir "$dir" -N -LE '^(unit|live|window)$' >&2
    exit 1
  fi
  unit=$(count_tests "$dir" -L '^unit$')
  live=$(count_tests "$dir" -L '^live$')
  window=$(count_tests "$dir" -L '^window$')
  if [ $((unit + live + window)) != "$total" ]; then
    echo "tier labels overlap: unit $unit + live $live + window $window != $total tests" >&2
    exit 1
  fi
  echo "tiers: unit $unit, live $live, window $window"
}

started=$SECONDS
echo "== default edition =="
# Optimised as it ships, without debug information, which only slows the build here. The
# benchmarks are built in this edition only: they measure its optimised code.
run_edition build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DQVR_BUILD_BENCH=ON

echo "== the README's simulator command =="
# Reuses the default edition's build folder; a simulator that no longer builds or starts fails here.
sim_start=$SECONDS
sim_out=$(QVR_SIM_BUILD_DIR=build-test timeout 300 scripts/sim.sh --tcp 0 <<<quit)
echo "-- time: simulator command $((SECONDS - sim_start)) s"
if ! grep -q '^listening [0-9]' <<<"$sim_out"; then
  echo "scripts/sim.sh did not start the simulator: $sim_out" >&2
  exit 1
fi

echo "== factory edition, sanitizers on =="
# Lightly optimised, with line tables for the sanitizers' reports: unoptimised code under the
# sanitizers runs the live and window tests several times slower.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_edition build-test-factory -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DQVR_EDITION_FACTORY=ON -DQVR_SANITIZE=ON -DQVR_BUILD_BENCH=OFF
echo "-- time: all $((SECONDS - started)) s"
