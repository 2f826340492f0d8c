#!/usr/bin/env bash
# usage: check_exports.sh TOOL LIBRARY HEADER
# TOOL is nm (ELF shared object) or a mingw objdump (DLL export table).
set -euo pipefail
tool=$1 lib=$2 header=$3

declared=$(grep -o 'ODRIX_API [^(]*(' "$header" | grep -o 'odrix_[a-z0-9_]*' | sort -u)
case "$tool" in
  nm) exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^_' | sort -u) ;;
  *objdump) exported=$("$tool" -p "$lib" |
      awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[ \t]*\[ *[0-9]+\]/{print $NF} t && /^$/{t=0}' |
      sort -u) ;;
esac

n=$(printf '%s\n' "$declared" | grep -c .)
if [ "$n" -ne 37 ]; then
  echo "header declares $n functions, expected 37"; exit 1
fi
if [ "$declared" != "$exported" ]; then
  echo "exports differ from the header:"
  diff <(printf '%s\n' "$declared") <(printf '%s\n' "$exported") || true
  exit 1
fi
