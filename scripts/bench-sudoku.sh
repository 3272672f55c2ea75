#!/usr/bin/env bash
# The sudoku rule's generation beside Debian's qqwing, in one run: our unique puzzles per
# second for every level with one and with all workers (bench_sudoku of the benchmark build,
# build-bench/ as scripts/bench.sh makes it), then qqwing's rate for each of its difficulties,
# and how qqwing rates the puzzles of both: the share it solves by singles alone (its "Simple"
# and "Easy", no pairs, no guessing). Installs qqwing when missing. Not part of the tests.
#   usage: bash scripts/bench-sudoku.sh [N]   (N puzzles per qqwing difficulty, default 200)
set -euo pipefail
cd "$(dirname "$0")/.."
N="${1:-200}"

bash scripts/setup.sh qqwing

build=build-bench
echo "== bench-sudoku: configuring $build/ (release, benchmarks on)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= -DVARNEL_BENCH=ON \
    -DVARNEL_FUZZ=OFF >/dev/null
echo "== bench-sudoku: building"
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target bench_sudoku >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== ours: $build/bench/bench_sudoku (20 unique puzzles per run, empty board)"
VARNEL_SUDOKU_DUMP="$work/ours.txt" "$build"/bench/bench_sudoku \
  --benchmark_counters_tabular=true --benchmark_format=json >"$work/ours.json"
python3 - "$work/ours.json" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["benchmarks"]
print(f"{'level':>5} {'workers':>7} {'puzzles/s':>10} {'ms/puzzle':>10}")
for r in rows:
    if r.get("error_occurred"):
        print(r["name"], "error:", r.get("error_message")); continue
    rate = r["puzzles_per_s"]
    print(f"{int(r['level']):>5} {int(r['workers']):>7} {rate:>10.1f} {1000/rate if rate else 0:>10.2f}")
PY

# How qqwing rates a set of puzzles (one per line, 81 characters): counts per difficulty.
rate_share() {
  qqwing --solve --stats --csv --nosolution <"$1" |
    awk -F, 'NR > 1 { n++; d[$10]++ }
             END { s = d["Simple"] + d["Easy"];
                   printf "%4d rated: Simple %d, Easy %d, Intermediate %d, Expert %d; by singles %.1f%%\n",
                          n, d["Simple"], d["Easy"], d["Intermediate"], d["Expert"], n ? 100 * s / n : 0 }'
}

echo
echo "== qqwing $(qqwing --version 2>&1 | head -1 | awk '{print $NF}'): --generate $N per difficulty (one process, one thread)"
printf "%-12s %10s %10s %8s\n" difficulty puzzles/s ms/puzzle unique
for d in simple easy intermediate expert any; do
  start=$(date +%s.%N)
  qqwing --generate "$N" --difficulty "$d" --one-line >"$work/qq-$d.txt"
  end=$(date +%s.%N)
  unique=$(sort -u "$work/qq-$d.txt" | wc -l)
  awk -v n="$unique" -v t0="$start" -v t1="$end" -v d="$d" \
    'BEGIN { t = t1 - t0; printf "%-12s %10.1f %10.2f %8d\n", d, n / t, 1000 * t / n, n }'
done

echo
echo "== qqwing's rating of the puzzles (share solvable by singles alone)"
printf "qqwing any:   "; rate_share "$work/qq-any.txt"
for level in 0 1 2 3 4 5; do
  awk -F'\t' -v l="$level" '$1 == l { print $2 }' "$work/ours.txt" | sort -u >"$work/ours-$level.txt"
  printf "ours level %d: " "$level"; rate_share "$work/ours-$level.txt"
done
