# Run by CTest (base_links_without_widgets): builds the probe, a shared library of every object of
# velmora_base linked with velmora_base's own dependencies and refusing undefined symbols, and
# fails when it does not link (a base file needs something the base does not link, such as Qt
# Widgets or a file of the layers above) or when it names Qt Widgets among its libraries.
#   cmake -DBUILD_DIR=... -DPROBE=... -DOBJDUMP=... -P check_probe.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target velmora_base_probe
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "velmora_base does not link without the libraries above it:\n${output}")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${PROBE} RESULT_VARIABLE dumped OUTPUT_VARIABLE headers ERROR_VARIABLE headers)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "Cannot read ${PROBE}:\n${headers}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
if(needed MATCHES "Qt6Widgets")
  message(FATAL_ERROR "velmora_base links Qt Widgets:\n${needed}")
endif()
message(STATUS "velmora_base links without Qt Widgets:\n${needed}")
