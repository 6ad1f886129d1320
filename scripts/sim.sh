#!/usr/bin/env bash
# Set up, build and start the device simulator (qvr_sim) with the given arguments, e.g.
# `scripts/sim.sh --tcp 1502`. It builds only the simulator, in its own folder (build-sim, or
# QVR_SIM_BUILD_DIR), so the program's build folder keeps its options.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QVR_SIM_BUILD_DIR:-build-sim}
# The first build takes a while: say so before it starts, lest it be taken for a hang.
if [ ! -x "$dir/tests/sim/qvr_sim" ]; then
  echo "First run: installing what is missing and building the simulator, about a minute and a half." >&2
  echo "Later runs build only what changed and start at once." >&2
fi
scripts/setup.sh >&2
# Build messages go to standard error: standard output is the simulator's ("listening PORT").
cmake -S . -B "$dir" -G Ninja -DQVR_BUILD_TESTS=ON >&2
cmake --build "$dir" --target qvr_sim >&2
exec "$dir/tests/sim/qvr_sim" "$@"
