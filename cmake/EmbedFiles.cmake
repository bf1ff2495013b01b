# corvane_embed_bitmaps(OUTPUT file.cpp FUNCTION name [REGISTER registrar] FILES dir/NNN.bmp...)
#   Writes a source that holds each picture file as bytes and defines `void name()`, which registers each as
#   the resource numbered like its file name: bitmaps (BMP) by default, icons (PNG) with
#   REGISTER corvane::ui::RegisterIconResource. The source is written again when a file changes.
function(corvane_embed_bitmaps)
    cmake_parse_arguments(ARG "" "OUTPUT;FUNCTION;REGISTER" "FILES" ${ARGN})
    if (NOT ARG_REGISTER)
        set(ARG_REGISTER corvane::ui::RegisterBitmapResource)
    endif()
    set(arrays "")
    set(calls "")
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(id ${file} NAME_WE)
        file(READ ${file} hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND arrays "const BYTE picture${id}[] = {${bytes}};\n")
        string(APPEND calls "    ${ARG_REGISTER}(${id}, picture${id});\n")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endforeach()
    file(CONFIGURE OUTPUT ${ARG_OUTPUT} CONTENT
"// Made by corvane_embed_bitmaps from the pictures of the source tree; not to be edited.
#include \"corvane/ui/gdi.h\"
#include \"corvane/ui/stock_icons.h\"

namespace {
${arrays}} // namespace

void ${ARG_FUNCTION}() {
${calls}}
" @ONLY)
endfunction()
