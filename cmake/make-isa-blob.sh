#!/usr/bin/env bash
# make-isa-blob.sh LEVEL OUT LD OBJCOPY NM READELF OBJECTS...
# Partial link of one instruction-set level's objects, then: every defined symbol made local
# except the level's entry points (functions of namespace kvx_isa_LEVEL with default
# visibility), COMDAT groups dissolved so the final link cannot trade this level's copy of an
# inline function for another level's, and every local symbol renamed with the level's tag so a
# disassembly shows where each function came from.
set -euo pipefail
level=$1 out=$2 ld=$3 objcopy=$4 nm=$5 readelf=$6
shift 6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$ld" -r -o "$tmp/joined.o" "$@"
ns="kvx_isa_${level}"
tag="${#ns}${ns}"
# The whole hot code is in the level's namespace; its entry points are the functions there that
# are global with default visibility (everything else is built hidden).
entries=$("$readelf" -sW "$tmp/joined.o" |
  awk -v t="$tag" '$4 == "FUNC" && $5 == "GLOBAL" && $6 == "DEFAULT" && $7 != "UND" && index($8, "_ZN" t) == 1 {print $8}')
if [ -z "$entries" ]; then
  echo "make-isa-blob: no entry point of level $level" >&2
  exit 1
fi
keep=()
for e in $entries; do keep+=(--keep-global-symbol="$e"); done
"$objcopy" "${keep[@]}" --remove-section=.group "$tmp/joined.o" "$tmp/local.o"
"$nm" --defined-only "$tmp/local.o" |
  awk -v lv="$level" '$2 ~ /^[a-z]$/ && $3 !~ /^\./ && index($3, "kvx_isa_" lv) == 0 {print $3, "kvx_isa_" lv "." $3}' |
  sort -u > "$tmp/rename"
"$objcopy" --redefine-syms="$tmp/rename" "$tmp/local.o" "$out"
