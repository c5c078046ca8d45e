# The instruction-set levels the hot code is compiled for, each level's flags stated once.
# Every level compiles the same sources; KVX_ISA names the level's namespace (Korvex/base/IsaNamespace.h).
# ORVANE_ISA_VARIANTS=OFF builds the baseline level alone (the sanitizer and fuzzing builds).
option(ORVANE_ISA_VARIANTS "Compile the hot code once per instruction-set level" ON)
if(ORVANE_ISA_VARIANTS)
  set(ORVANE_ISA_LEVELS x86_64 v2 v3 v4)
else()
  set(ORVANE_ISA_LEVELS x86_64)
endif()
set(ORVANE_ISA_FLAGS_x86_64 -march=x86-64)
set(ORVANE_ISA_FLAGS_v2 -march=x86-64-v2)
set(ORVANE_ISA_FLAGS_v3 -march=x86-64-v3)
set(ORVANE_ISA_FLAGS_v4 -march=x86-64-v4)

# -fno-gnu-unique: function-local statics of inline code stay ordinary weak symbols, which the
# level's object can make local (a "unique" symbol would be shared with the other levels). GCC's
# flag: Clang emits no unique symbols and does not know it.
function(orvane_isa_level target level)
  target_compile_options(${target} PRIVATE ${ORVANE_ISA_FLAGS_${level}} $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_compile_definitions(${target} PRIVATE KVX_ISA=${level})
endfunction()

# Joins a level's objects (of the OBJECT libraries given) into one relocatable object whose
# symbols are all local except the level's entry points (functions of namespace kvx_isa_<level>
# with default visibility), so no inline function or template emitted by a wide unit can be
# picked by the linker for another level. The object's path is returned in `out`.
function(orvane_isa_blob out level)
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/isa_${level}.o)
  set(objs "")
  foreach(lib ${ARGN})
    list(APPEND objs "$<TARGET_OBJECTS:${lib}>")
  endforeach()
  add_custom_command(
    OUTPUT ${blob}
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/make-isa-blob.sh ${level} ${blob} ${CMAKE_LINKER} ${CMAKE_OBJCOPY}
            ${CMAKE_NM} ${CMAKE_READELF} ${objs}
    DEPENDS ${ARGN} ${objs} ${CMAKE_SOURCE_DIR}/cmake/make-isa-blob.sh
    COMMAND_EXPAND_LISTS
    COMMENT "Instruction-set level ${level}: one object, local symbols")
  set(${out} ${blob} PARENT_SCOPE)
endfunction()

# Compiles `source` once per level, with that level's blur library, and joins each level's objects
# with the level's blur library and primitive layer (orvane_isa_blob); the objects are named
# <prefix>_obj_<level>, and the blobs' paths, ready to be linked, returned in `out`.
function(orvane_isa_blobs out prefix source)
  set(blobs "")
  foreach(level ${ORVANE_ISA_LEVELS})
    set(obj ${prefix}_obj_${level})
    add_library(${obj} OBJECT ${source})
    target_link_libraries(${obj} PRIVATE korvex_obj_${level})
    orvane_numerics(${obj})
    orvane_isa_level(${obj} ${level})
    orvane_isa_blob(blob ${level} korvex_obj_${level} imgprim_obj_${level} ${obj})
    list(APPEND blobs ${blob})
  endforeach()
  set_source_files_properties(${blobs} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out} ${blobs} PARENT_SCOPE)
endfunction()
