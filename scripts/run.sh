#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator with a radio
# simulator on 127.0.0.1 (try "Add Radio…" with 127.0.0.1).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing
build "$root/build" -DTARNWICK_TESTS=OFF -DTARNWICK_BENCHMARKS=OFF

"$root/build/tools/tarnwick-radio-sim" --listen 127.0.0.1:4992 --name "Demo Radio" >/dev/null &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true' EXIT
"$root/build/TarnwickPro.app/Contents/MacOS/TarnwickPro"
