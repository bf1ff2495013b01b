# corvane_embed_bitmaps(OUTPUT file.cpp FUNCTION name FILES dir/NNN.bmp...)
#   Writes a source that holds each BMP file as bytes and defines `void name()`, which registers each as the
#   bitmap resource numbered like its file name. The source is written again when a file changes.
function(corvane_embed_bitmaps)
    cmake_parse_arguments(ARG "" "OUTPUT;FUNCTION" "FILES" ${ARGN})
    set(arrays "")
    set(calls "")
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(id ${file} NAME_WE)
        file(READ ${file} hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND arrays "const BYTE picture${id}[] = {${bytes}};\n")
        string(APPEND calls "    corvane::ui::RegisterBitmapResource(${id}, picture${id});\n")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endforeach()
    file(CONFIGURE OUTPUT ${ARG_OUTPUT} CONTENT
"// Made by corvane_embed_bitmaps from the pictures of the source tree; not to be edited.
#include \"corvane/ui/gdi.h\"

namespace {
${arrays}} // namespace

void ${ARG_FUNCTION}() {
${calls}}
" @ONLY)
endfunction()
