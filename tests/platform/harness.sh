# Sourced by the shell-level platform tests (after setting app, out and root): runs the test in a
# desktop of its own (tests running in parallel would otherwise stack their windows on one
# screen and take each other's clicks), gives it an empty OUT_DIR, stops what it started on exit,
# and offers `check` (counted in $failures) and `wait_for`.
if [[ ${ZUZU_OWN_DESKTOP:-} != "$0" ]]; then
  ZUZU_OWN_DESKTOP=$0 exec "$root/scripts/with-desktop" "$0" "$@"
fi
rm -rf "$out" && mkdir -p "$out"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
failures=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
wait_for() {  # wait_for FILE PATTERN SECONDS
  for _ in $(seq $(($3 * 10))); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
