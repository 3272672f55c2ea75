#!/usr/bin/env bash
# The sudoku rule's generation beside Debian's qqwing, in one run. First, on one processor
# (taskset; the last one unless VARNEL_BENCH_CPU=N): 100 puzzles of the hardest level (5, which
# gives no digit back) through rule_gen, as a teacher's run makes them, against
# `qqwing --generate 100` (its default difficulty, "any": its difficulties rate the solving
# techniques a puzzle needs, which our levels do not), in turns, five rounds; it prints each
# round's times, the medians and their ratio, and checks with qqwing that every puzzle of ours
# has one solution, the one rule_gen printed. Then (unless --ratio-only) our unique puzzles per
# second for every level with one and with all workers (bench_sudoku of the benchmark build,
# build-bench/ as scripts/bench.sh makes it), qqwing's rate for each of its difficulties, and
# how qqwing rates the puzzles of both: the share it solves by singles alone (its "Simple" and
# "Easy", no pairs, no guessing). Installs qqwing when missing. Not part of the tests.
#   usage: bash scripts/bench-sudoku.sh [--ratio-only] [N]   (N puzzles per qqwing difficulty,
#          default 200)
set -euo pipefail
cd "$(dirname "$0")/.."
ratio_only=""
N=200
for arg in "$@"; do
  case "$arg" in
    --ratio-only) ratio_only=1 ;;
    *[!0-9]* | "") echo "usage: $0 [--ratio-only] [N]" >&2; exit 2 ;;
    *) N="$arg" ;;
  esac
done

bash scripts/setup.sh qqwing

build=build-bench
echo "== bench-sudoku: configuring $build/ (release, benchmarks on)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= -DVARNEL_BENCH=ON \
    -DVARNEL_FUZZ=OFF >/dev/null
echo "== bench-sudoku: building"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The build's output only when it fails.
if ! cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target bench_sudoku rule_gen Wendak Tivolk >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log" >&2
  echo "bench-sudoku: the build failed" >&2
  exit 1
fi

# A sudoku rule text: an empty board, `wanted` puzzles of `level`, generation mode 1 (nodes
# framed by 0xFE and 0xFF, each pair a name and a value).
sudoku_rule() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
wanted, level, path = sys.argv[1], sys.argv[2], sys.argv[3]
def node(pairs, children=()):
    out = b"\xfe"
    for name, value in pairs:
        out += b"\xfe" + name.encode() + b"\xff\xfe" + value.encode() + b"\xff"
    return out + b"".join(children) + b"\xff"
dl = node([("DL", ""), ("ZS", "0"), ("FZ", level), ("FM", "5"), ("BF", "0"), ("ZSF", ""),
           ("FZF", ""), ("FMF", "")])
tt = node([("TT", ""), ("TX", "0"), ("TXE", "0"), ("ES", "X")], [dl])
head = node([("RH", ""), ("TA", wanted), ("RULE_ID", "500"), ("RULE_NAME", "\u6570\u72ec"),
             ("COREMD6", "")], [tt])
core = node([("CORE", "2035"), ("M_GENERATEDTYPE", "1")],
            [node([("99", ""), ("M_NUM9X9", "0" * 81)])])
open(path, "wb").write(node([("RULE", "")], [head, core]))
PY
}

seconds() { date +%s.%N; }

cpu="${VARNEL_BENCH_CPU:-$(($(nproc) - 1))}"
echo "== rule_gen (100 puzzles of level 5) against qqwing --generate 100, on processor $cpu"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
sudoku_rule 100 5 "$work/level5.rule"
printf "%-6s %10s %10s %7s\n" round "ours (s)" "qqwing (s)" ratio
for round in 1 2 3 4 5; do
  t0=$(seconds)
  taskset -c "$cpu" "$build"/bin/rule_gen "$work/level5.rule" >"$work/ours-$round.txt"
  t1=$(seconds)
  taskset -c "$cpu" qqwing --generate 100 --one-line >"$work/qq-$round.txt"
  t2=$(seconds)
  lines=$(wc -l <"$work/ours-$round.txt")
  [ "$lines" -eq 100 ] || { echo "rule_gen printed $lines puzzles instead of 100" >&2; exit 1; }
  awk -v r="$round" -v a="$t0" -v b="$t1" -v c="$t2" \
    'BEGIN { printf "%-6s %10.3f %10.3f %7.2f\n", r, b - a, c - b, (b - a) / (c - b) }' |
    tee -a "$work/rounds.txt"
done
sort -k2,2n "$work/rounds.txt" | awk 'NR == 3 { print $2 }' >"$work/ours-median"
sort -k3,3n "$work/rounds.txt" | awk 'NR == 3 { print $3 }' >"$work/qq-median"
awk -v a="$(cat "$work/ours-median")" -v b="$(cat "$work/qq-median")" \
  'BEGIN { printf "median: ours %.3f s, qqwing %.3f s, ratio %.2f (goal: at most 2.5)\n", a, b, a / b }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# Every puzzle of ours: one solution (qqwing counts them), and it is the answer we printed.
cat "$work"/ours-*.txt >"$work/ours-all.txt"
cut -f1 "$work/ours-all.txt" >"$work/ours-puzzles.txt"
unique=$(qqwing --solve --count-solutions --one-line <"$work/ours-puzzles.txt" 2>&1 |
  grep -c "^The solution to the puzzle is unique" || true)
agree=$(paste <(qqwing --solve --one-line <"$work/ours-puzzles.txt" 2>/dev/null | grep -E '^[1-9]{81}$') \
  <(cut -f2 "$work/ours-all.txt") | awk '$1 == $2' | wc -l)
total=$(wc -l <"$work/ours-all.txt")
echo "checked by qqwing: $unique of $total puzzles have one solution; $agree agree with ours"
[ "$unique" -eq "$total" ] && [ "$agree" -eq "$total" ] || { echo "a puzzle failed the check" >&2; exit 1; }
[ -z "$ratio_only" ] || exit 0
echo

echo "== ours: $build/bench/bench_sudoku (20 unique puzzles per run, empty board)"
VARNEL_SUDOKU_DUMP="$work/ours.txt" "$build"/bench/bench_sudoku \
  --benchmark_counters_tabular=true --benchmark_format=json >"$work/ours.json"
python3 - "$work/ours.json" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["benchmarks"]
print(f"{'level':>5} {'workers':>7} {'puzzles/s':>10} {'ms/puzzle':>10}")
errors = 0
for r in rows:
    if r.get("error_occurred"):
        print(r["name"], "error:", r.get("error_message")); errors += 1; continue
    rate = r["puzzles_per_s"]
    print(f"{int(r['level']):>5} {int(r['workers']):>7} {rate:>10.1f} {1000/rate if rate else 0:>10.2f}")
if not rows:
    sys.exit("bench-sudoku: bench_sudoku reported no run")
if errors:
    sys.exit(f"bench-sudoku: {errors} of {len(rows)} runs of bench_sudoku failed")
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
