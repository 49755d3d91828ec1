#!/usr/bin/env bash
# Renders the interface's screens to PNG files: tools/screens.sh OUT_DIR [--scale N] [AREA...]
# Builds vantel_screens in $BUILD_DIR (default: build/ at the top of the source tree) and runs it headless against
# an in-process stand-in engine. Nothing it writes is meant to be committed.
set -euo pipefail
if [[ $# -lt 1 ]]; then
    echo "usage: tools/screens.sh OUT_DIR [--scale N] [AREA...]" >&2
    exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target vantel_screens -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$build/tools/screens/vantel_screens" "$@"
