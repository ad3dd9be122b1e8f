# Renders the program's pictures for its resources:
#   cmake -DRSVG=... -DCONVERT=... -DOUT=<folder> -DSVGS="a.svg;b.svg" [-DICON=<name>] -P ...
# Each picture becomes <name>.bmp at the picture's own size, 24 bits: what is
# more than half covered keeps its colour, the rest is magenta, which the
# program leaves out when it draws. The icon becomes <name>.ico of seven
# sizes, 32 bits with their transparency, and no bitmap. <OUT>/artwork.rc
# names them all.
file(MAKE_DIRECTORY ${OUT})

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGV} failed: ${err}")
  endif()
endfunction()

set(script "// The program's pictures, rendered from its artwork at build time.\n")
foreach(svg IN LISTS SVGS)
  cmake_path(GET svg STEM name)
  # The icon's pictures are drawn from the icon, at the size nearest theirs.
  if(name STREQUAL ICON)
    continue()
  endif()
  run(${RSVG} -f png -o ${OUT}/${name}.png ${svg})
  run(${CONVERT} ${OUT}/${name}.png -channel A -threshold 50% +channel -background "#FF00FF"
      -flatten -alpha off -type TrueColor BMP3:${OUT}/${name}.bmp)
  string(APPEND script "${name} BITMAP \"${OUT}/${name}.bmp\"\n")
endforeach()

if(ICON)
  foreach(svg IN LISTS SVGS)
    cmake_path(GET svg STEM name)
    if(name STREQUAL ICON)
      set(icon_svg ${svg})
    endif()
  endforeach()
  if(NOT icon_svg)
    message(FATAL_ERROR "No artwork named ${ICON} for the icon")
  endif()
  set(images "")
  foreach(side IN ITEMS 16 32 48 64 72 96 128)
    run(${RSVG} -f png -w ${side} -h ${side} -o ${OUT}/${ICON}-${side}.png ${icon_svg})
    list(APPEND images ${OUT}/${ICON}-${side}.png)
  endforeach()
  run(${CONVERT} ${images} ${OUT}/${ICON}.ico)
  string(APPEND script "${ICON} ICON \"${OUT}/${ICON}.ico\"\n")
endif()
file(WRITE ${OUT}/artwork.rc "${script}")
