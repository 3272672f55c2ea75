#!/usr/bin/env bash
# Under a virtual display (Xvfb), the program test that presses "生成题目" with the integer
# rule (one addition row) takes a picture of the window with the generated sheet, its answers
# shown, then one of the sheet's print preview and one of the window showing the comparison
# rule's panel with rows on both sides. The first picture goes to the given file
# (build/generated_sheet.png by default), the others beside it with "_preview" and
# "_comparison" added to its name.
#   bash scripts/screenshot.sh [FILE.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/generated_sheet.png}")

bash scripts/setup.sh
echo "== screenshot: configuring build/ (release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= -DVARNEL_BENCH=OFF \
    -DVARNEL_FUZZ=OFF >/dev/null
echo "== screenshot: building"
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target app_program_tests
mkdir -p "$(dirname "$out")"
# The test writes the pictures; one it did not write (the test not run, or skipped) is no
# success, so none is left from an earlier run.
name=${out##*/}
[[ "$name" == ?*.* ]] && stem=${out%.*} || stem=$out
pictures=("$out" "${stem}_preview.png" "${stem}_comparison.png")
rm -f "${pictures[@]}"
VARNEL_SHOT="$out" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    build/tests/program/app_program_tests --gtest_filter=ProgramTest.GenerateOnePage
missing=()
for picture in "${pictures[@]}"; do
    [ -s "$picture" ] || missing+=("$picture")
done
if ((${#missing[@]})); then
    echo "screenshot: the test did not write ${missing[*]}" >&2
    exit 1
fi
echo "pictures: ${pictures[*]}"
