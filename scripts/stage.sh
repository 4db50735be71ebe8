#!/usr/bin/env bash
# stage.sh TIMES NAME COMMAND...: runs COMMAND, then adds a line to the file TIMES with NAME, the
# seconds it took and the processor seconds it and its children used, so that a long run says
# where its time went (the processor seconds hold even when other work shares the machine).
# Exits with COMMAND's status.
set -uo pipefail
times=$1 name=$2
shift 2
usage=$(mktemp)
start=$(date +%s.%N)
/usr/bin/time -o "$usage" -f '%U %S' "$@"
status=$?
end=$(date +%s.%N)
mkdir -p "$(dirname "$times")"
awk -v name="$name" -v start="$start" -v end="$end" -v status="$status" '
  /^[0-9.]+ [0-9.]+$/ { cpu = $1 + $2 }
  END {
    printf "%-34s %7.1f s wall %8.1f s processor%s\n", name, end - start, cpu,
           status == 0 ? "" : "  (failed: status " status ")"
  }' "$usage" >>"$times"
rm -f "$usage"
exit "$status"
