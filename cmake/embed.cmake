# Embeds files in the executable: each file becomes an assembler object with .incbin, and one
# generated header declares it as `std::span<const std::byte>` under the name given.
#
#   mf_embed(target NAME name FILE path)
#
# The generated header is <embedded/NAME.h> and declares `mf::embedded::NAME()`.
function(mf_embed target)
  cmake_parse_arguments(E "" "NAME;FILE" "" ${ARGN})
  set(out_dir ${CMAKE_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${out_dir}/embedded)
  get_filename_component(abs ${E_FILE} ABSOLUTE)
  set(asm ${out_dir}/${E_NAME}.S)
  set(header ${out_dir}/embedded/${E_NAME}.h)
  file(WRITE ${asm}.in
"    .section .rodata.mf_${E_NAME},\"a\",@progbits
    .balign 16
    .global mf_embed_${E_NAME}_begin
    .global mf_embed_${E_NAME}_end
mf_embed_${E_NAME}_begin:
    .incbin \"${abs}\"
mf_embed_${E_NAME}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file(${asm}.in ${asm} COPYONLY)
  file(WRITE ${header}.in
"#pragma once
#include <cstddef>
#include <span>
extern \"C\" const std::byte mf_embed_${E_NAME}_begin[];
extern \"C\" const std::byte mf_embed_${E_NAME}_end[];
namespace mf::embedded {
inline std::span<const std::byte> ${E_NAME}() {
    return {mf_embed_${E_NAME}_begin, mf_embed_${E_NAME}_end};
}
}  // namespace mf::embedded
")
  configure_file(${header}.in ${header} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${abs})
  target_sources(${target} PRIVATE ${asm})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
