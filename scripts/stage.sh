#!/usr/bin/env bash
# stage.sh TIMES NAME COMMAND...: runs COMMAND, then adds a line with NAME and the seconds it took
# to the file TIMES, so that a long run says where its time went. Exits with COMMAND's status.
set -uo pipefail
times=$1 name=$2
shift 2
start=$(date +%s.%N)
"$@"
status=$?
end=$(date +%s.%N)
mkdir -p "$(dirname "$times")"
awk -v name="$name" -v start="$start" -v end="$end" -v status="$status" 'BEGIN {
  printf "%-34s %7.1f s%s\n", name, end - start, status == 0 ? "" : "  (failed: status " status ")"
}' >>"$times"
exit "$status"
