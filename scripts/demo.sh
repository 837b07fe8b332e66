#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo window talking to the simulated
# instrument (or to the port the user mapped COM1 to). Without a display it runs the window
# under Xvfb, saves a screenshot and says where.
#   scripts/demo.sh --build-only   builds and stops; `cmake --install build/demo` then installs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_only=false
case "${1:-}" in
  "") ;;
  --build-only) build_only=true ;;
  *)
    echo "usage: $0 [--build-only]" >&2
    exit 2
    ;;
esac

bash scripts/deps.sh demo
cmake --preset demo >/dev/null
# The whole preset: the programs and the control, and what `cmake --install build/demo`
# installs besides them (the icon in its sizes, the package's documents).
cmake --build --preset demo
if $build_only; then
  echo "Built in build/demo; 'cmake --install build/demo' installs it."
  exit 0
fi

bin=$root/build/demo/bin
if [ ! -x "$bin/vornic-demo" ]; then
  echo "The demo window is not built yet: $bin/vornic-demo does not exist." >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vornic-demo.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# COM1 as the control resolves it when it opens (vornic asks the control itself): a mapping
# the user made is used instead of the simulator, and one the control refuses stops here
# with its text.
if ! resolved=$("$bin/vornic" resolve COM1); then
  exit 1
fi
mapped=
if [[ $(sed -n 2p <<<"$resolved") == mapped* ]]; then
  mapped=$(head -n 1 <<<"$resolved")
fi
if [ -n "$mapped" ]; then
  echo "COM1 is mapped to $mapped; using it instead of the simulator."
else
  "$bin/vornic-sim" --link "$work/COM1" >"$work/sim.out" 2>"$work/sim.err" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.05
  done
  if [ ! -L "$work/COM1" ]; then
    echo "The simulated instrument did not start:" >&2
    cat "$work/sim.err" >&2
    exit 1
  fi
  export VORNIC_DEVICE_COM1=$work/COM1
  echo "COM1 is the simulated instrument at $(head -n 1 "$work/sim.out")."
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$bin/vornic-demo"
  exit $?
fi

# Headless: a private X server, the window on it, and a screenshot once it is drawn.
shot=$root/build/demo/vornic-demo-screenshot.png
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
display=$(head -n 1 "$work/display" 2>/dev/null || true)
[ -n "$display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display
"$bin/vornic-demo" >"$work/demo.log" 2>&1 &
demo=$!
pids=("$demo" "${pids[@]}")
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name 'Vornic ActiveX 2.2 Demo' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$demo" 2>/dev/null || { echo "The demo ended early:" >&2; cat "$work/demo.log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$window" ] || { echo "The demo window did not show:" >&2; cat "$work/demo.log" >&2; exit 1; }
sleep 1
import -window "$window" "$shot"
echo "No display: the window ran under Xvfb on :$display; screenshot saved to $shot"
