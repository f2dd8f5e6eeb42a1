# Icons and bitmaps of the programs' resources, rendered from SVG at build
# time (rsvg-convert), then put into the resource formats (ImageMagick).

find_program(KV_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KV_IMAGEMAGICK_CONVERT convert REQUIRED)

# kv_svg_icon(<svg> <output .ico>): a 16, 32 and 48 pixel icon.
function(kv_svg_icon svg output)
  get_filename_component(name ${output} NAME_WE)
  set(pngs)
  set(commands)
  foreach(size 16 32 48)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/${name}-${size}.png)
    list(APPEND pngs ${png})
    list(APPEND commands COMMAND ${KV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  endforeach()
  add_custom_command(OUTPUT ${output} ${commands}
    COMMAND ${KV_IMAGEMAGICK_CONVERT} ${pngs} ${output}
    DEPENDS ${svg} VERBATIM)
endfunction()

# kv_svg_bitmap(<svg> <output .bmp> <width> <height>): a 24-bit bitmap.
function(kv_svg_bitmap svg output width height)
  get_filename_component(name ${output} NAME_WE)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/${name}.png)
  add_custom_command(OUTPUT ${output}
    COMMAND ${KV_RSVG_CONVERT} -w ${width} -h ${height} -o ${png} ${svg}
    COMMAND ${KV_IMAGEMAGICK_CONVERT} ${png} -background white -alpha remove -type TrueColor BMP3:${output}
    DEPENDS ${svg} VERBATIM)
endfunction()
