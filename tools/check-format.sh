#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what .clang-format makes of it. With --fix
# it rewrites those files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$log"; then
  grep -E '^[^ ].*: (error|warning):' "$log" | cut -d: -f1 | sort -u | sed 's/^/  not formatted: /'
  echo "Some files are not formatted: run bash tools/check-format.sh --fix" >&2
  exit 1
fi
echo "Every C++ file is formatted."
