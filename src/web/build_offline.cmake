# Names the page's build and writes its offline worker (offline-worker.js)
# into WEB_DIR from offline_worker.js beside this file. The name is a hash of
# every file the worker keeps, so any change to any of them makes a new build;
# index.html then asks for its script, and through Module.locateFile for its
# module and worklet, under that name (?build=NAME), so that a page never
# runs files of two builds. Running it again on its own output names the
# same files anew.
#   cmake -DWEB_DIR=DIR -P build_offline.cmake
set(files index.html index.js index.wasm audio-worklet.js manifest.webmanifest bounzer.svg)
set(script_pattern "src=\"index.js[^\"]*\"")
set(name_pattern "<meta name=\"offline-build\" content=\"[^\"]*\">")
file(READ ${WEB_DIR}/index.html page)
string(REGEX REPLACE "${script_pattern}" "src=\"index.js\"" page "${page}")
string(REGEX REPLACE "${name_pattern}" "<meta name=\"offline-build\" content=\"\">" page "${page}")
set(all "index.html ${page}\n")
set(listed "'index.html'")
foreach(file IN LISTS files)
  if(NOT file STREQUAL "index.html")
    file(SHA256 ${WEB_DIR}/${file} sum)
    string(APPEND all "${file} ${sum}\n")
    list(APPEND listed "'${file}'")
  endif()
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 build)
string(REGEX REPLACE "${script_pattern}" "src=\"index.js?build=${build}\"" page "${page}")
string(REGEX REPLACE "${name_pattern}" "<meta name=\"offline-build\" content=\"${build}\">" page "${page}")
file(WRITE ${WEB_DIR}/index.html "${page}")
list(JOIN listed ", " FILES)
set(BUILD ${build})
configure_file(${CMAKE_CURRENT_LIST_DIR}/offline_worker.js ${WEB_DIR}/offline-worker.js @ONLY)
