# The font file's bytes as a C list, for the window's text screen:
#   cmake -DIN=KW7X9.Fnt -DOUT=text_glyphs.inc -P glyphs.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
file(WRITE ${OUT} "// Made from ${IN} by platform/window/glyphs.cmake; do not edit.\n${list}\n")
