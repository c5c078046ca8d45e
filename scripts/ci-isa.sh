#!/usr/bin/env bash
# CI stage: the instruction-set level chosen under emulated processors. qemu's user mode reports
# the emulated processor's features through cpuid (it runs wider instructions anyway, so this
# checks the choice, not the code); the disassembly check of the module is a CTest test.
set -euo pipefail
cd "$(dirname "$0")/.."
probe=build/orvane_cpu_level
[ -x "$probe" ] || { echo "ci-isa: $probe is not built" >&2; exit 1; }
command -v qemu-x86_64 >/dev/null || { echo "ci-isa: qemu-x86_64 is missing" >&2; exit 1; }
status=0 n=0
for pair in core2duo:x86-64 Nehalem:x86-64-v2 Haswell:x86-64-v3; do
  cpu=${pair%%:*} want=${pair#*:}
  got=$(qemu-x86_64 -cpu "$cpu" "$probe" 2>/dev/null)
  n=$((n + 1))
  if [ "$got" = "$want" ]; then
    echo "ci-isa: $cpu -> $got"
  else
    echo "ci-isa: $cpu chose $got, expected $want" >&2
    status=1
  fi
done
echo "ci-isa: $((n - status)) passed, $status failed"
exit $status
