# Shared by the Wine tests of the Windows command line: sourced, not run. The caller sets
# $scratch (its scratch folder), $cli (panelcfg-cli.exe) and $wine_run (scripts/wine-run.sh);
# cli_env may hold NAME=VALUE words for every run of the program (a locale, say).
failures=0
sim_pid=""
cli_env=()

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# start_panel NAME ARGS...: starts the simulated panel $sim with a dump to $scratch/NAME.bin
# (or to $dump when set) and sets $where to what it printed (udp ADDR:PORT or pty PATH).
start_panel() {
  local name="$1"
  shift
  "$sim" "$@" --dump "${dump:-$scratch/$name.bin}" >"$scratch/$name.sim.out" \
    2>"$scratch/$name.sim.err" &
  sim_pid=$!
  where=""
  for _ in $(seq 200); do
    where="$(head -n 1 "$scratch/$name.sim.out")"
    [ -n "$where" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$scratch/$name.sim.err"
  fail "panelsim $* did not start"
  sim_pid=""
  return 1
}

# Ends the panel, which then writes its dump.
stop_panel() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=""
}

# cli NAME DIR ARGS...: runs the Windows program in DIR; its status in $status, its output
# in $scratch/NAME.out and .err (a pipe and a file: bytes, never a console).
cli() {
  local name="$1" dir="$2"
  shift 2
  local started=$SECONDS
  (cd "$dir" && timeout 300 env "${cli_env[@]}" bash "$wine_run" "$cli" "$@") \
    >"$scratch/$name.out" 2>"$scratch/$name.err"
  status=$?
  # Wine's own server can go away under a client that connects while it shuts down after
  # the last program ended ("wine client error"): the program never ran, so it runs again.
  if [ "$status" -ne 0 ] && grep -q "^wine client error" "$scratch/$name.err"; then
    echo "  (Wine's server went away under the start; started again)"
    (cd "$dir" && timeout 300 env "${cli_env[@]}" bash "$wine_run" "$cli" "$@") \
      >"$scratch/$name.out" 2>"$scratch/$name.err"
    status=$?
  fi
  echo "  panelcfg-cli.exe $* -> exit $status in $((SECONDS - started)) s"
}

# expect_status NAME WANTED: the last run ended with WANTED, or its output is shown.
expect_status() {
  if [ "$status" -ne "$2" ]; then
    tail -n 5 "$scratch/$1.out" "$scratch/$1.err"
    fail "$1 ended with $status, not $2"
  fi
}
