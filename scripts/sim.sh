#!/usr/bin/env bash
# Set up, build and start the device simulator (qvr_sim) with the given arguments, e.g.
# `scripts/sim.sh --tcp 1502`. It builds only the simulator, in its own folder (build-sim, or
# QVR_SIM_BUILD_DIR), so the program's build folder keeps its options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
dir=${QVR_SIM_BUILD_DIR:-build-sim}
# Build messages go to standard error: standard output is the simulator's ("listening PORT").
cmake -S . -B "$dir" -G Ninja -DQVR_BUILD_TESTS=ON >&2
cmake --build "$dir" --target qvr_sim >&2
exec "$dir/tests/sim/qvr_sim" "$@"
