#!/usr/bin/env bash
# Try the factory edition without hardware. Builds the factory edition with its simulators in a
# folder of its own (build-factory-sim, so build/ keeps its options), starts the controller
# simulator and the bench instrument simulators on pseudo-terminal pairs (and the unit under
# test over Modbus TCP on 127.0.0.1), writes the factory settings that name them into a settings
# folder of its own, scripts the readings of the README's worked runs, and starts the program.
# Every simulator stops when the program ends.
#
#   scripts/factory-sim.sh [PROGRAM OPTIONS]   all of the above
#   scripts/factory-sim.sh send NAME COMMAND   from another terminal while it runs: one command
#                                              to one simulator, and its answer
#   scripts/factory-sim.sh readings            the worked runs' readings, scripted afresh
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-factory-sim
run=$PWD/$dir/sims                      # pty links, the simulators' command pipes and logs
home=$PWD/$dir/home                     # XDG_DATA_HOME of the program started here
settings="$home/Zelvora/QVR Rovozozodiru" # its settings folder: devSettings.dat, factorySettings.ini
program=$dir/src/app/qvr
names=(unit unit-supply module switch multimeter supply calibrator)

usage() {
  echo "usage: scripts/factory-sim.sh [PROGRAM OPTIONS]" >&2
  echo "       scripts/factory-sim.sh send NAME COMMAND   (NAME: ${names[*]})" >&2
  echo "       scripts/factory-sim.sh readings" >&2
  exit 2
}

# One command to a running simulator; prints its answer line.
send() {
  local name=$1
  shift
  local in=$run/$name.in out=$run/$name.out
  if [ ! -p "$in" ] || [ ! -f "$out" ]; then
    echo "no simulator '$name' is running (names: ${names[*]}); start scripts/factory-sim.sh first" >&2
    return 1
  fi
  local before
  before=$(wc -l <"$out")
  # A pipe whose simulator is gone would hold the write for ever.
  if ! timeout 5 bash -c 'printf "%s\n" "$1" >"$2"' _ "$*" "$in"; then
    echo "simulator '$name' does not take commands" >&2
    return 1
  fi
  local i
  for ((i = 0; i < 100; i++)); do
    if [ "$(wc -l <"$out")" -gt "$before" ]; then
      sed -n "$((before + 1))p" "$out"
      return 0
    fi
    sleep 0.05
  done
  echo "simulator '$name' did not answer '$*'" >&2
  return 1
}

# The readings that make the README's worked I/O-module bench run pass: one per read, in the
# order the steps read them.
readings() {
  # "#0 - 100 mV" reads the module's input 26: the gain point 100 mV, then 0, 50 and 100 mV
  # (hundredths of a mV).
  send module node 1 >/dev/null
  send module script input 26 10000 0 5000 10000 >/dev/null
  # "OUT - Vaux" reads 14.5 V; "OUT 0" reads its zero and span (0 V, 20 V), then 0, 10 and 20 V.
  send multimeter answers '+1.450000E+01\r\n' '+0.000000E+00\r\n' '+2.000000E+01\r\n' \
    '+0.000000E+00\r\n' '+1.000000E+01\r\n' '+2.000000E+01\r\n' >/dev/null
  echo "Readings scripted: module input 26 (10000 0 5000 10000), multimeter (14.5 0 20 0 10 20 V)."
}

case "${1:-}" in
  send)
    shift
    [ $# -ge 2 ] || usage
    send "$@"
    exit
    ;;
  readings)
    readings
    exit
    ;;
  -h | --help) usage ;;
esac

# The first build takes a while: say so before it starts, lest it be taken for a hang.
if [ ! -x "$program" ] || [ ! -x "$dir/tests/sim/qvr_sim" ] || [ ! -x "$dir/tests/factory/qvr_instrument_sim" ]; then
  echo "First run: installing what is missing and building the factory edition with its simulators, about ten minutes."
  echo "Later runs build only what changed and start at once."
fi
scripts/setup.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_EDITION_FACTORY=ON -DQVR_BUILD_TESTS=ON
cmake --build "$dir" --target qvr qvr_sim qvr_instrument_sim

mkdir -p "$run" "$settings"
if [ -f "$run/pid" ] && kill -0 "$(cat "$run/pid")" 2>/dev/null; then
  echo "scripts/factory-sim.sh is running already (process $(cat "$run/pid")); end its program first." >&2
  exit 1
fi
echo $$ >"$run/pid"

pids=()
cleanup() {
  local i
  # The simulators first, then the pseudo-terminals they use.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  for name in "${names[@]}"; do rm -f "$run/$name" "$run/$name-sim" "$run/$name.in"; done
  rm -f "$run/pid"
  echo "Simulators stopped."
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A pseudo-terminal pair per device: the program opens $run/NAME, the simulator $run/NAME-sim.
# Each background process runs in a session of its own, out of reach of Ctrl-C in the terminal:
# Ctrl-C ends the program, and the cleanup then stops the simulators before their pairs.
for name in "${names[@]}"; do
  rm -f "$run/$name" "$run/$name-sim" "$run/$name.in" "$run/$name.out" "$run/$name.err"
  setsid socat "pty,raw,echo=0,link=$run/$name" "pty,raw,echo=0,link=$run/$name-sim" 2>"$run/$name.socat" &
  pids+=($!)
done
for name in "${names[@]}"; do
  for ((i = 0; i < 100; i++)); do
    [ -e "$run/$name" ] && [ -e "$run/$name-sim" ] && break
    sleep 0.05
  done
  [ -e "$run/$name-sim" ] || { echo "socat did not make the pseudo-terminals of $name" >&2; exit 1; }
done

# Each simulator reads its commands from a pipe (opened for reading and writing, so that it
# never sees the pipe's end) and writes its answers to NAME.out.
start_sim() {
  local name=$1
  shift
  mkfifo "$run/$name.in"
  setsid "$@" 0<>"$run/$name.in" >"$run/$name.out" 2>"$run/$name.err" &
  pids+=($!)
}
start_sim unit "$dir/tests/sim/qvr_sim" --nodes ctltest --tcp 0 --rtu "$run/unit-sim"
start_sim module "$dir/tests/sim/qvr_sim" --nodes bench3011 --rtu "$run/module-sim"
for kind in switch multimeter supply calibrator; do
  start_sim "$kind" "$dir/tests/factory/qvr_instrument_sim" "$kind" "$run/$kind-sim"
done
start_sim unit-supply "$dir/tests/factory/qvr_instrument_sim" supply "$run/unit-supply-sim"
for name in "${names[@]}"; do
  for ((i = 0; i < 100; i++)); do
    grep -q '^ready$' "$run/$name.out" 2>/dev/null && break
    sleep 0.05
  done
  if ! grep -q '^ready$' "$run/$name.out" 2>/dev/null; then
    echo "the simulator $name did not start:" >&2
    cat "$run/$name.err" >&2
    exit 1
  fi
done
unit_port=$(sed -n 's/^listening //p' "$run/unit.out")

# The factory settings, written afresh: the bench instruments and the module under test, and
# the controller test's unit (COM1 its serial line, COM2 its supply, TCP on 127.0.0.1).
cat >"$settings/factorySettings.ini" <<EOF
[Bench]
SwitchPort="$run/switch"
MultimeterPort="$run/multimeter"
SupplyPort="$run/supply"
CalibratorPort="$run/calibrator"

[ModuleLink]
Port="$run/module"

[ControllerTest]
COM1="$run/unit"
COM2="$run/unit-supply"
UnitAddress=127.0.0.1
UnitTcpPort=$unit_port
EOF

# The module image file is looked for beside the program. A made-up one for the simulator only:
# a real module needs the factory's file, which is kept where it is found.
image=$dir/src/app/Eprom_3011.hex
if [ ! -f "$image" ]; then
  awk 'BEGIN { for (i = 0; i < 2001; i++) printf " %d\r\n", (i * 37) % 256 }' >"$image"
  echo "Wrote a made-up module image for the simulator: $image"
fi
# The controller test's program, in the settings folder; likewise made up when there is none.
test_program=$settings/progetti/collaudo/9000.hex
if [ ! -f "$test_program" ]; then
  mkdir -p "$(dirname "$test_program")"
  awk 'BEGIN { for (i = 0; i < 65001; i++) printf " %d\r\n", i % 5 }' >"$test_program"
  echo "Wrote a made-up controller test program: $test_program"
fi

readings

cat <<EOF

Simulators (the program's end of each pseudo-terminal pair):
  controller test unit  $run/unit  (node 10; bench controller node 99) and 127.0.0.1:$unit_port
  its supply            $run/unit-supply
  I/O module under test $run/module  (ZLV3011 line: module node 1, bench unit 10, nodes 247 and 246)
  switch unit           $run/switch
  multimeter            $run/multimeter
  bench supply          $run/supply
  calibrator            $run/calibrator
Factory settings: $settings/factorySettings.ini
  Bench/SwitchPort, Bench/MultimeterPort, Bench/SupplyPort, Bench/CalibratorPort, ModuleLink/Port,
  ControllerTest/COM1 (unit), ControllerTest/COM2 (its supply), ControllerTest/UnitAddress 127.0.0.1,
  ControllerTest/UnitTcpPort $unit_port
Module image: $image
Commands to a simulator, from another terminal: scripts/factory-sim.sh send NAME COMMAND
Starting the program; closing it stops the simulators.
EOF
XDG_DATA_HOME=$home "$program" "$@"
