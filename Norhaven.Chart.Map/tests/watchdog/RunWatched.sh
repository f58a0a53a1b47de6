#!/usr/bin/env bash
# Runs the managed test runner and ends a run that is still alive GRACE seconds
# (60 unless told) after its result file is complete. A runner that hangs at
# exit, after every test ran (a finalizer blocked in native code would stall
# the runtime's shutdown for good), leaves in the log the native stack of
# every thread of it and of the processes it started (gdb), then the runtime's
# managed stacks (mono writes them on SIGQUIT), is killed and fails.
#   RunWatched.sh [--grace SECONDS] RESULT_FILE -- COMMAND [ARG...]
# The command must be the runtime's process itself (a script that execs mono,
# as nunit-console does, is). The result file is complete once it holds the
# closing tag of NUnit's results; a result file left by an earlier run is
# removed first. "{pid}" in RESULT_FILE and in the command's arguments stands
# for this script's process id, so that two test runs of one build keep results
# of their own; such a result file is removed when the command passed. The exit
# status is the command's, or 124 when it was ended.
set -uo pipefail

grace=60
if [[ ${1-} == --grace ]]; then
  grace=$2
  shift 2
fi
if [[ $# -lt 3 || $2 != -- ]]; then
  echo "usage: $0 [--grace SECONDS] RESULT_FILE -- COMMAND [ARG...]" >&2
  exit 2
fi
result=$1
shift 2
own_result=
[[ $result == *"{pid}"* ]] && own_result=1
result=${result//\{pid\}/$$}
set -- "${@//\{pid\}/$$}"
complete_tag='</test-results>'

rm -f -- "$result"
"$@" &
runner=$!

# The runner and every process below it, parents first.
process_tree() {
  local -A children=()
  local stat line pid after ppid
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    pid=${line%% *}
    after=${line##*) } # the name in brackets may hold spaces
    ppid=${after#* }
    children[${ppid%% *}]+=" $pid"
  done
  local queue=("$1") tree=() below
  while ((${#queue[@]})); do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    tree+=("$pid")
    read -ra below <<<"${children[$pid]-}"
    queue+=("${below[@]}")
  done
  echo "${tree[@]}"
}

end_tree() {
  local pid
  for pid in $(process_tree "$runner"); do
    kill -KILL "$pid" 2>/dev/null
  done
  wait "$runner" 2>/dev/null
}

trap 'end_tree; exit 143' TERM INT

gdb_batch() {
  local bound=$1 pid=$2
  shift 2
  # A bound of its own, so that a gdb that cannot attach, or a call into a
  # runtime that waits on a lock, never stalls the run.
  timeout "$bound" gdb -nx -batch -iex 'set debuginfod enabled off' -ex 'set pagination off' "$@" \
    -p "$pid" </dev/null
}

dump_and_end() {
  local pid
  echo "watchdog: the runner (pid $runner) is still alive ${grace}s after its results were complete;" \
    "the native stacks of its processes, then the runtime's managed ones, follow"
  for pid in $(process_tree "$runner"); do
    echo "watchdog: native stacks of process $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    if command -v gdb >/dev/null; then
      gdb_batch 120 "$pid" -ex 'thread apply all bt' 2>&1
    else
      echo "watchdog: gdb not found (scripts/setup installs it)"
    fi
  done
  # The runtime prints the managed stack of the thread that asks, to the
  # runner's own output. On SIGQUIT its finalizer thread asks for every thread,
  # which a finalizer blocked for good never does; gdb asks in each thread.
  echo "watchdog: the runtime's managed stacks:"
  if ! gdb_batch 60 "$runner" -ex 'set unwindonsignal on' \
    -ex 'thread apply all call (void) mono_print_thread_dump(0)' -ex 'call (int) fflush(0)' >/dev/null 2>&1; then
    echo "watchdog: gdb could not ask for them, SIGQUIT does"
    kill -QUIT "$runner" 2>/dev/null
    sleep 2 # the dump takes well under this
  fi
  end_tree
  echo
  echo "watchdog: ended the runner (pid $runner), which hung after its results were complete"
  exit 124
}

# One tick a second; the runner's end wakes the wait at once, so a run that
# ends by itself takes no longer than without the watchdog.
complete_since=
while :; do
  sleep 1 >/dev/null 2>&1 & # holds none of the test's output open
  tick=$!
  ended=
  wait -n -p ended "$runner" "$tick"
  status=$?
  if [[ $ended == "$runner" ]]; then
    kill "$tick" 2>/dev/null
    wait "$tick" 2>/dev/null
    [[ $status == 0 && -n $own_result ]] && rm -f -- "$result"
    exit "$status"
  fi
  if [[ -z $complete_since ]]; then
    if grep -qF -- "$complete_tag" "$result" 2>/dev/null; then
      complete_since=$SECONDS
    fi
  elif ((SECONDS - complete_since >= grace)); then
    dump_and_end
  fi
done
