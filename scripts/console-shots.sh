#!/usr/bin/env bash
# Takes the pictures of the till console shown in the README (docs/console/)
# on an Xvfb of its own: the login, a booked receipt, the table list and
# every work page at 1280 x 800 and 1024 x 768.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target console_shots
mkdir -p docs/console
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24" build/tools/console_shots docs/console
