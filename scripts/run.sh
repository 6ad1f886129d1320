#!/usr/bin/env bash
# Set up, build and start the program.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/src/app/qvr
# The first build takes minutes: say so before it starts, lest it be taken for a hang.
if [ ! -x "$program" ]; then
  echo "First run: installing what is missing and building the program, about ten minutes."
  echo "Later runs build only what changed and start at once."
fi
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_BUILD_TESTS=OFF
cmake --build build --target qvr
exec "$program" "$@"
