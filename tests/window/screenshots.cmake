# Converts the window tests' screenshots (FOLDER/*.bmp) to PNG pictures.
#   cmake -DCONVERT=... -DFOLDER=... -P screenshots.cmake
file(GLOB shots ${FOLDER}/*.bmp)
if(NOT shots)
  message(FATAL_ERROR "No screenshots in ${FOLDER}")
endif()
foreach(shot IN LISTS shots)
  cmake_path(REPLACE_EXTENSION shot .png OUTPUT_VARIABLE png)
  execute_process(COMMAND ${CONVERT} ${shot} ${png} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${shot} could not be converted")
  endif()
endforeach()
