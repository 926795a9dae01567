#!/usr/bin/env bash
# wine-run.sh names a program that fails and its exit code on stderr, and
# exits with that code; the program's own output passes through either way,
# and a program that succeeds is not announced.
# Arguments: wine-run.sh, its Wine prefix, tarvi-host.exe.
set -uo pipefail
runner=$1 prefix=$2 host=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run ARGUMENT...: the host under wine-run.sh; its output goes to files.
run() {
  case_name="tarvi-host $*"
  "$runner" "$prefix" "$host" "$@" >"$work/out" 2>"$work/err"
  status=$?
}
fail() {
  echo "$case_name: $1" >&2
  sed 's/^/  stdout: /' "$work/out" >&2
  sed 's/^/  stderr: /' "$work/err" >&2
  failures=$((failures + 1))
}
status_is() { [ "$status" -eq "$1" ] || fail "exit status $status, not $1"; }
says() { grep -Eq "$2" "$work/$1" || fail "$1 lacks /$2/"; }
never_says() { ! grep -Eq "$2" "$work/$1" || fail "$1 has /$2/"; }

run --no-such-option
status_is 2
says err 'unknown option --no-such-option'
says err "^wine-run.sh: .*tarvi-host\.exe --no-such-option exited with code 2( |$)"

run --help
status_is 0
says out '^Usage: tarvi-host'
never_says err 'wine-run.sh'

exit $((failures > 0))
