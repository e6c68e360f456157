# Shipped data files built into a library as byte arrays, so the program and
# tvn_mkdb carry the rows without reading files at run time.
#
# tvn_embed_data(<target> <file> <symbol>): adds a generated source to target
# that defines, in namespace tvn::data,
#   extern const char <symbol>[];        the file's bytes, followed by a 0
#   extern const int <symbol>Size;       the number of bytes without the 0
# The source is made again whenever the file changes.
#
# Run as a script (cmake -DIN=... -DOUT=... -DSYMBOL=... -P EmbedData.cmake)
# it writes that source.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ ${IN} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
  file(WRITE ${OUT}
    "// Generated from ${IN}; edit that file instead.\n"
    "namespace tvn::data {\n"
    "extern const char ${SYMBOL}[];\n"
    "extern const int ${SYMBOL}Size;\n"
    "const char ${SYMBOL}[] = {\n    ${bytes}0 };\n"
    "const int ${SYMBOL}Size = ${size};\n"
    "}\n")
  return()
endif()

function(tvn_embed_data target file symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedData.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/EmbedData.cmake
    COMMENT "Embedding ${file}")
  target_sources(${target} PRIVATE ${out})
endfunction()
