# Run by CPack between the install into its staging folder and the making of
# the package: a package of section games keeps its programs in /usr/games
# (Debian policy 11.11, which lintian holds for all of them, the tools too),
# while `cmake --install` keeps them in bin/, where any PATH finds them.
# (Each package is staged in a folder of its own; the relay's keeps bin/.)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/bin/bounzer$")
if(NOT staged)
  message(FATAL_ERROR "games_dir: no bin/bounzer under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program ${staged})
  get_filename_component(bin ${program} DIRECTORY)
  get_filename_component(usr ${bin} DIRECTORY)
  file(RENAME ${bin} ${usr}/games)
endforeach()

# What strip leaves of the compiler's notes serves no one at run time.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/usr/(games|bin)/[^/]+$")
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_BOUNZER_OBJCOPY} --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Debian 12 keeps service units in /lib/systemd/system (where dh_installsystemd
# puts them, and whose folders belong to packages every system has), while
# `cmake --install` keeps them under its prefix.
file(GLOB unitFolders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/lib/systemd")
foreach(units ${unitFolders})
  get_filename_component(usrLib ${units} DIRECTORY)
  get_filename_component(usr ${usrLib} DIRECTORY)
  get_filename_component(top ${usr} DIRECTORY)
  file(MAKE_DIRECTORY ${top}/lib)
  file(RENAME ${units} ${top}/lib/systemd)
  file(GLOB left ${usrLib}/*)
  if(NOT left)
    file(REMOVE_RECURSE ${usrLib})
  endif()
endforeach()
