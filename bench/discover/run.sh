#!/usr/bin/env bash
# The discover job beside a plain Qt Network client making the same round trip to a simulated
# radio on the loopback address: instructions of each whole process under callgrind, and wall
# time natively. Arguments: the service executable, the client, the radio simulator, [runs].
set -euo pipefail
job=$1 client=$2 simulator=$3 runs=${4:-5}
port=$((20000 + RANDOM % 20000))
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
out=$(mktemp -d)
"$simulator" --listen "127.0.0.1:$port" >"$out/sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -rf "$out"' EXIT
for _ in $(seq 100); do grep -q "listening on" "$out/sim.log" && break; sleep 0.05; done
grep -q "listening on" "$out/sim.log" || { echo "the simulator did not start" >&2; exit 1; }

instructions() { # command...: the instructions of one run, under callgrind
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$@" >"$out/stdout" 2>"$out/vg.log"
  grep -q . "$out/stdout" || { echo "no answer from: $*" >&2; exit 1; }
  sed -n 's/^summary: //p' "$out/cg.out"
  rm -f "$out/cg.out"
}
wall_ms() { # command...: the median wall time of $runs runs, in milliseconds
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    echo $(( ($(date +%s%N) - start) / 1000 ))
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / 1000 }'
}

declare -a jobs clients
for _ in $(seq "$runs"); do
  jobs+=("$(instructions "$job" --discover "127.0.0.1:$port")")
  clients+=("$(instructions "$client" 127.0.0.1 "$port")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
j=$(median "${jobs[@]}") c=$(median "${clients[@]}")
printf 'discover job       %12d instructions  wall %s ms\n' "$j" "$(wall_ms "$job" --discover "127.0.0.1:$port")"
printf 'Qt Network client  %12d instructions  wall %s ms\n' "$c" "$(wall_ms "$client" 127.0.0.1 "$port")"
awk -v j="$j" -v c="$c" 'BEGIN { printf "ratio              %.3f (median of %d runs each)\n", j / c, '"$runs"' }'
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
