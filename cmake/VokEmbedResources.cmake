# Writes a C++ source that holds the bytes of a .res file and defines
# `HMODULE <FUNCTION>()` answering the resource module made of them
# (run by vok_add_resources: cmake -DINPUT=.. -DOUTPUT=.. -DFUNCTION=.. -P).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
if(size EQUAL 0)
  set(bytes "0x00")
endif()
file(WRITE ${OUTPUT}.tmp
"// Made from ${INPUT} by cmake/VokEmbedResources.cmake; do not edit.
#include <cstddef>

#include \"platform/ui/resources.h\"

namespace {

alignas(4) const BYTE kResourceBytes[] = {
    ${bytes}
};
constexpr std::size_t kResourceSize = ${size};

}  // namespace

HMODULE ${FUNCTION}() { return platform::ResourceModuleFromBytes(kResourceBytes, kResourceSize); }
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
