# The numerics rules of every target that compiles the blur's math: the rounding (x + P) - P must
# survive and products must never be fused into additions, so every instruction set gives the
# same bits. PUBLIC, because the hot code lives in headers that consumers instantiate too.
function(orvane_numerics target)
  target_compile_options(${target} PUBLIC -ffp-contract=off -fno-fast-math)
endfunction()
