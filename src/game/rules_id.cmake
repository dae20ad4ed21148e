# The rules' build id (game/rules_id.h), compiled into bounzer_core as a generated rules_id.cpp. Included by the
# desktop and the browser build alike, so both digest the same files and flags. The id covers:
# - every source of src/game (the state of play and every step of it);
# - src/render/vector.* (the vector arithmetic the rules use), src/data/captions.* (the menu lines the menu
#   rewrites and reads back) and src/data/font.h (the glyph numbers the menu writes into them);
# - bounzer_rules_flags, the flags that keep the rules' floating point the same on every machine; they are
#   applied to bounzer_core here, so the id cannot name flags the code was not built with.
# Files are digested by their path below the source root and their contents, whatever their line ends.
set(bounzer_rules_flags -ffp-contract=off)
target_compile_options(bounzer_core PRIVATE ${bounzer_rules_flags})

set(bounzer_rules_patterns src/game/*.cpp src/game/*.h src/render/vector.cpp src/render/vector.h
  src/data/captions.cpp src/data/captions.h src/data/font.h)
list(TRANSFORM bounzer_rules_patterns PREPEND ${CMAKE_SOURCE_DIR}/)
file(GLOB bounzer_rules_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${bounzer_rules_patterns})
list(SORT bounzer_rules_files)
list(TRANSFORM bounzer_rules_files PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE bounzer_rules_paths)
# Lists pass through the command line joined by "|", which no path here holds.
string(JOIN "|" bounzer_rules_joined ${bounzer_rules_files})
string(JOIN " " bounzer_rules_flag_text ${bounzer_rules_flags})
# For tests/scripts/rules_id.sh: the files and flags as digested.
file(WRITE ${CMAKE_BINARY_DIR}/generated/rules_id_inputs.txt "${bounzer_rules_joined}\n${bounzer_rules_flag_text}\n")
set(bounzer_rules_id_file ${CMAKE_BINARY_DIR}/generated/rules_id.cpp)
add_custom_command(OUTPUT ${bounzer_rules_id_file}
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFILES=${bounzer_rules_joined}
    -DFLAGS=${bounzer_rules_flag_text} -DOUT=${bounzer_rules_id_file} -P ${CMAKE_CURRENT_LIST_DIR}/rules_id_digest.cmake
  DEPENDS ${bounzer_rules_paths} ${CMAKE_CURRENT_LIST_DIR}/rules_id_digest.cmake ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Digesting the rules' sources into their build id"
  VERBATIM)
target_sources(bounzer_core PRIVATE ${bounzer_rules_id_file})
