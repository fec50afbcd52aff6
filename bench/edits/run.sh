#!/usr/bin/env bash
# Runs the edits benchmark natively (wall and CPU time), then once under callgrind and prints
# each step's instructions on the main thread, and how often the step parsed JSON on any thread.
# Arguments after the program: the numbers of radios (default 10, 1000 and 10000).
set -euo pipefail
program=$1
shift
export QT_QPA_PLATFORM=offscreen
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$program" "$@" 2>/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --separate-threads=yes --compress-strings=no --compress-pos=no \
  --callgrind-out-file="$out/callgrind.out" "$program" "$@" >"$out/counted.txt" 2>"$out/valgrind.log"
printf '%-36s %18s %8s\n' step "main thread instr" parses
mapfile -t mains < <(printf '%s\n' "$out"/callgrind.out.*-01 | sort -V)
for main in "${mains[@]}"; do
  others=()
  for file in "${main%-01}"-*; do [ "$file" = "$main" ] || others+=("$file"); done
  awk '
    FNR == 1 { thread++ }
    /^desc: Trigger: Client Request: / && thread == 1 { sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
    /^summary: / && thread == 1 { total = $2 }
    /^cfn=/ { parse = ($0 ~ /platform::parseJson\(/) }
    /^calls=/ { if (parse) parses += substr($1, 7) }
    END { if (name != "" && name != "other call-out") printf "%-36s %18d %8d\n", name, total, parses }
  ' "$main" "${others[@]}"
done
# A save's check runs on a worker thread, whose whole run ends up in its final dump.
workers=()
for file in "$out"/callgrind.out-*; do [[ $file == *-01 ]] || workers+=("$file"); done
awk '/^cfn=/ { parse = ($0 ~ /platform::parseJson\(/) } /^calls=/ { if (parse) parses += substr($1, 7) }
  END { printf "parses on worker threads: %d, ", parses }' "${workers[@]}"
grep '^saves:' "$out/counted.txt"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
