#!/usr/bin/env bash
# check-isa-disasm.sh OBJDUMP MODULE
# Fails if any function outside the x86-64-v3 and v4 levels' namespaces holds a VEX- or EVEX-
# encoded instruction (the AVX forms of SSE instructions, any use of %ymm or %zmm, and the
# VEX-encoded BMI1/BMI2 integer instructions) or LZCNT, which older processors would not run or
# would run as another instruction. That is what a weak inline function emitted by a wide unit and
# kept by the linker for a narrow one looks like.
set -euo pipefail
objdump=$1 module=$2
"$objdump" -d --no-show-raw-insn "$module" | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = $2; next }
  fn == "" { next }
  {
    line = $0
    sub(/^[ \t]*[0-9a-f]+:[ \t]*/, "", line)
    split(line, w, /[ \t]+/)
    op = w[1]
    if (op ~ /^(rep|repz|repnz|lock|notrack|bnd|data16|cs|ds)$/) op = w[2]
    wide = (op ~ /^v/ && op !~ /^(verr|verw)$/) || line ~ /%[yz]mm/ ||
           op ~ /^(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|lzcnt)$/
    if (wide && fn !~ /kvx_isa_v[34]/) { bad[fn] = line; n++ }
    seen++
  }
  END {
    for (f in bad) print "wide instruction outside the v3/v4 levels: " f "  " bad[f]
    printf "checked %d instructions: %d outside the wide levels are wide\n", seen, n
    exit n > 0
  }'
