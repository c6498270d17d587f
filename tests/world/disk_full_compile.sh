#!/usr/bin/env bash
# A compile that runs out of disk space half-way must leave the previous
# world whole: both files as they were, no temporary file left.
#
# The disk is a small tmpfs mounted in a mount namespace of this test's own
# (unshare -rm: nothing outside the test sees it, nothing is left mounted).
# Where namespaces are not permitted, a per-file size limit (ulimit -f) makes
# the same write fail half-way instead: the compiler sees a refused write
# either way.
#
# Usage: disk_full_compile.sh VELMOR_BGL OLD_SOURCE NEW_SOURCE
set -euo pipefail
bgl=$1 old_source=$2 new_source=$3

if [ "${VELMOR_IN_NAMESPACE:-}" != 1 ] && unshare -rm true 2>/dev/null; then
  VELMOR_IN_NAMESPACE=1 exec unshare -rm "$0" "$@"
fi

work=$(mktemp -d)
disk=$work/disk
mkdir -p "$disk"
trap 'if mountpoint -q "$disk"; then umount "$disk"; fi; rm -rf "$work"' EXIT
if [ "${VELMOR_IN_NAMESPACE:-}" = 1 ]; then
  mount -t tmpfs -o size=1m tmpfs "$disk"
  mode="a 1 MB tmpfs"
fi

"$bgl" compile -q "$old_source" -o "$disk/world" >/dev/null
cp "$disk/world/database/traffic.bgl" "$work/traffic.before"
cp "$disk/world/database/taxipark.bgl" "$work/taxipark.before"

# What the new world needs: its traffic file fits, its taxi path file does
# not, so a compile that renamed files as soon as each was written would
# leave a new traffic file beside the old taxi path file.
"$bgl" compile -q "$new_source" -o "$work/new" >/dev/null
traffic_bytes=$(stat -c %s "$work/new/database/traffic.bgl")
if [ "${VELMOR_IN_NAMESPACE:-}" = 1 ]; then
  # Fill the disk, then give back room for the new traffic file only.
  dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
  pages=$(( (traffic_bytes + 4095) / 4096 ))
  filler_pages=$(( $(stat -c %s "$disk/filler") / 4096 - pages ))
  rm "$disk/filler"
  dd if=/dev/zero of="$disk/filler" bs=4096 count="$filler_pages" 2>/dev/null
  status=0
  "$bgl" compile -q "$new_source" -o "$disk/world" >"$work/log" 2>&1 || status=$?
else
  mode="a per-file size limit"
  # ulimit -f counts blocks of 1024 bytes; a write past it fails with EFBIG
  # (SIGXFSZ ignored, so the compiler sees the failed write).
  status=0
  (trap '' XFSZ; ulimit -f $(( traffic_bytes / 2048 + 1 )); exec "$bgl" compile -q "$new_source" -o "$disk/world") \
    >"$work/log" 2>&1 || status=$?
fi

fail() { echo "disk full ($mode): $*" >&2; cat "$work/log" >&2; exit 1; }
[ "$status" = 2 ] || fail "compile exited $status, expected 2"
grep -q "cannot be written" "$work/log" || fail "no message saying what could not be written"
cmp -s "$disk/world/database/traffic.bgl" "$work/traffic.before" || fail "traffic.bgl changed"
cmp -s "$disk/world/database/taxipark.bgl" "$work/taxipark.before" || fail "taxipark.bgl changed"
if ls -A "$disk/world/database" | grep -q partial; then fail "a temporary file was left"; fi
echo "disk full ($mode): the previous world is whole"
