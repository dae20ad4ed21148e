# Embeds src/data/module.xm into bounzer_core as the array moduleData. The array is written at configure
# time; changing module.xm makes the next build configure again.
set(bounzer_module_file ${CMAKE_CURRENT_LIST_DIR}/module.xm)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bounzer_module_file})
file(READ ${bounzer_module_file} bounzer_module_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," MODULE_BYTES "${bounzer_module_hex}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/module_data.cpp.in ${CMAKE_BINARY_DIR}/generated/module_data.cpp @ONLY)
target_sources(bounzer_core PRIVATE ${CMAKE_BINARY_DIR}/generated/module_data.cpp)
