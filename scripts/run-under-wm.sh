#!/bin/sh
# Runs a program on a virtual X display with a window manager that frames
# windows as a desktop does (frames arrive after a window is shown, unlike
# under the offscreen platform). Exit status 77, which CTest counts as a
# skip, when Xvfb or openbox is missing.
set -u
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
  echo "xvfb-run or openbox is not installed" >&2
  exit 77
fi
# Under LeakSanitizer: the desktop libraries' own leaks are not the program's.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan-desktop.supp"
export LSAN_OPTIONS
exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb "$@"
  status=$?
  kill "$wm" 2>/dev/null
  exit "$status"
' sh "$@"
