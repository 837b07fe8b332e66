#!/usr/bin/env bash
# Installs what is missing, builds and runs the demo window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

demo=build/release/bin/vornic-demo
if [ ! -x "$demo" ]; then
  echo "The demo window is not built yet: $demo does not exist." >&2
  exit 1
fi
exec "$demo"
