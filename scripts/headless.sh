#!/usr/bin/env bash
# Runs a command under a private Xvfb display with SDL's headless settings: headless.sh cmd args...
set -euo pipefail
display=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X${n}-lock && ! -e /tmp/.X11-unix/X${n} ]]; then display=$n; break; fi
done
[[ -n "$display" ]] || { echo "headless.sh: no free X display" >&2; exit 1; }
# -noreset: classic SDL opens the display twice, and a reset between the two fails the start.
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"$@"
