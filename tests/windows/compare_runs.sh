#!/usr/bin/env bash
# Runs one scenario through the Linux build (natively) and the Windows build
# (under Wine) at the same time and compares their host-call records as they
# come, through two pipes: a long scenario makes hundreds of megabytes of
# record per build, which are then never written to disk.
#
# compare_runs.sh WORK_DIR COMPARER LINUX_DRIVER LINUX_PLUGIN WINDOWS_DRIVER
#                 WINDOWS_PLUGIN WORLD_DIR WINE WINE_PREFIX -- DRIVER_ARGUMENTS...
set -uo pipefail

work=$1 compare=$2 linux_driver=$3 linux_plugin=$4 windows_driver=$5 windows_plugin=$6 world=$7 wine=$8
wine_prefix=$9
shift 9
[ "${1:-}" = "--" ] && shift

# Wine's drive Z: is the root folder.
windows_path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

mkdir -p "$work" "$world"
rm -f "$work/linux.fifo" "$work/windows.fifo"
mkfifo "$work/linux.fifo" "$work/windows.fifo"

export WINEPREFIX=$wine_prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset DISPLAY WAYLAND_DISPLAY

# A driver left writing into a pipe nobody reads any more, or waiting for
# one that is never opened, would hang the test: once the comparer has
# stopped, each driver and what it started (Wine's own processes) are
# ended. Each runs in a session of its own so that they can be.
stop_run() {
  local pid=$1
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
}

started=$(now_ms)
# The drivers write their records into the pipes by name: their standard
# output also carries what the plug-in prints.
setsid "$linux_driver" --plugin "$linux_plugin" --world "$world" --calls "$work/linux.fifo" "$@" \
  >"$work/linux.log" 2>&1 &
linux_pid=$!
setsid "$wine" "$windows_driver" --plugin "$(windows_path "$windows_plugin")" --world "$(windows_path "$world")" \
  --calls "$(windows_path "$work/windows.fifo")" --expect-pointer-bytes 4 "$@" >"$work/windows.log" 2>&1 &
windows_pid=$!

"$compare" "$work/linux.fifo" "$work/windows.fifo"
compare_status=$?
if [ "$compare_status" -ne 0 ]; then
  stop_run "$linux_pid"
  stop_run "$windows_pid"
fi
wait "$linux_pid"
linux_status=$?
wait "$windows_pid"
windows_status=$?
finished=$(now_ms)
rm -f "$work/linux.fifo" "$work/windows.fifo"

echo "--- Linux build (velmor-host-run, exit $linux_status)"
cat "$work/linux.log"
echo "--- Windows build under Wine (velmor-host-run.exe, exit $windows_status)"
cat "$work/windows.log"
echo "--- both runs and the comparison: $((finished - started)) ms"
# A run cut short by the comparer stopping early says nothing of its own.
if [ "$compare_status" -ne 0 ]; then exit "$compare_status"; fi
if [ "$linux_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then exit 1; fi
exit 0
