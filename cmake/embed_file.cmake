# cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_file.cmake
# Writes a C++ source that holds the input file's bytes as a std::string_view.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
math(EXPR size "${hex_length} / 2")
file(WRITE "${OUTPUT}" "// Generated from ${SYMBOL}; do not edit.\n#include <string_view>\nnamespace qvr::embedded {\nstatic const char data[] = {${bytes} 0};\nextern const std::string_view ${SYMBOL}(data, ${size});\n}\n")
