# The browser build (emcmake cmake): the game's own code as on the desktop,
# with src/web in place of src/platform, into index.html, index.js,
# index.wasm, audio-worklet.js, manifest.webmanifest, bounzer.svg and
# offline-worker.js in BOUNZER_WEB_OUT (default: the build folder). No SDL, no OpenGL library, no threads: nothing here needs the page
# to be cross-origin isolated.
set(BOUNZER_WEB_OUT ${CMAKE_BINARY_DIR} CACHE PATH "Where the page's files go")
set(web_dir ${CMAKE_CURRENT_LIST_DIR})

# The older C++ library of the browser toolchain gets what it lacks from
# compat.h, put before everything. Exceptions are WebAssembly's own, so that
# a thread that cannot start is caught where the desktop catches it.
set(web_compile_options -include ${web_dir}/compat.h -fwasm-exceptions)

file(GLOB BOUNZER_CORE_SOURCES CONFIGURE_DEPENDS
  src/shell/*.cpp src/game/*.cpp src/render/*.cpp src/audio/*.cpp src/music/*.cpp src/data/*.cpp)
add_library(bounzer_core STATIC ${BOUNZER_CORE_SOURCES})
target_include_directories(bounzer_core PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(bounzer_core PUBLIC ${web_compile_options})
include(src/data/module_data.cmake)
include(src/game/rules_id.cmake)
# Replay files, as on the desktop; a page that never opens a file links none of replay_file.cpp.
file(GLOB BOUNZER_REPLAY_SOURCES CONFIGURE_DEPENDS src/replay/*.cpp)
add_library(bounzer_replay STATIC ${BOUNZER_REPLAY_SOURCES})
target_include_directories(bounzer_replay PUBLIC src)
target_compile_options(bounzer_replay PUBLIC ${web_compile_options})
target_link_libraries(bounzer_core PUBLIC bounzer_replay)

# The relay's envelope and room codes, the same plain files the relay and the desktop compile; the page's
# relay client (web_relay_client.cpp) speaks them over the browser's WebSocket.
add_library(bounzer_net STATIC src/net/relay_envelope.cpp src/net/relay_event.cpp src/net/room_code.cpp)
target_include_directories(bounzer_net PUBLIC src)
target_compile_options(bounzer_net PUBLIC ${web_compile_options})

# Networked play's plain code, as on the desktop: the page's room driver (web_room.cpp) runs a room on it.
file(GLOB BOUNZER_NETPLAY_SOURCES CONFIGURE_DEPENDS src/netplay/*.cpp)
add_library(bounzer_netplay STATIC ${BOUNZER_NETPLAY_SOURCES})
target_link_libraries(bounzer_netplay PUBLIC bounzer_core bounzer_net)
# The session steps the rules and guesses where paddles go: the same arithmetic as the desktop's.
target_compile_options(bounzer_netplay PRIVATE ${bounzer_rules_flags})

# With the GL device's core, which the desktop shares (src/gl).
file(GLOB web_sources CONFIGURE_DEPENDS ${web_dir}/*.cpp src/gl/*.cpp)
# The page's relay client is web_relay_client.cpp with the Send envelope both clients wrap payloads in.
list(APPEND web_sources src/net/relay_send.cpp)
add_executable(bounzer_web ${web_sources})
# EM_ASM's JavaScript names its arguments $0, $1, ...
target_compile_options(bounzer_web PRIVATE -Wno-dollar-in-identifier-extension)
target_link_libraries(bounzer_web PRIVATE bounzer_netplay bounzer_core bounzer_net)
set_target_properties(bounzer_web PROPERTIES OUTPUT_NAME index SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${BOUNZER_WEB_OUT})
target_link_options(bounzer_web PRIVATE
  -fwasm-exceptions
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  # About 3 MB are in use (the song, the particles, the ring): a small start
  # and a stack of 1 MB leave room, and memory grows if ever needed.
  -sINITIAL_MEMORY=8MB -sTOTAL_STACK=1MB
  -sFILESYSTEM=0
  -sMINIFY_HTML=0
  -sEXPORTED_FUNCTIONS=_main,_webMixAudio,_webEffectSamples,_webEffectLength,_webProbe,_webFrameTimes,_webRunFrames,_webJoinAddress,_webRoomStatus,_webRoomHash,_webRelayProbeBuffer,_webRelayProbeOpen,_webRelayProbeSend,_webRelayProbePoll,_webRelayProbeIsOpen,_webRelayProbeClose,_webRelayProbeLog,_webTouchKey,_webTouchMotion,_webTouchSeen,_webTouchView,_webMenuLineAt,_webMenuLineStep,_webFontGlyphs
  # The browser's WebSocket for the relay client (emscripten/websocket.h).
  -lwebsocket.js
  -sEXPORTED_RUNTIME_METHODS=[]
  --shell-file ${web_dir}/shell.html
  # SHELL: keeps the second --pre-js, which CMake would fold into the first.
  "SHELL:--pre-js ${web_dir}/web_page.js"
  "SHELL:--pre-js ${web_dir}/web_touch.js")
set_property(TARGET bounzer_web APPEND PROPERTY LINK_DEPENDS ${web_dir}/shell.html ${web_dir}/web_page.js
  ${web_dir}/web_touch.js ${web_dir}/audio_worklet.js ${web_dir}/manifest.webmanifest ${web_dir}/offline_worker.js
  ${web_dir}/build_offline.cmake ${CMAKE_SOURCE_DIR}/desktop/bounzer.svg)
# The page installs as an app (manifest.webmanifest, the desktop's icon) and
# keeps its files for play without the network (build_offline.cmake writes
# the worker that keeps them, named by a hash of them all).
add_custom_command(TARGET bounzer_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/audio_worklet.js ${BOUNZER_WEB_OUT}/audio-worklet.js
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/manifest.webmanifest ${BOUNZER_WEB_OUT}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/desktop/bounzer.svg ${BOUNZER_WEB_OUT}/bounzer.svg
  COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${BOUNZER_WEB_OUT} -P ${web_dir}/build_offline.cmake)

# The music benchmark of bench/web for node, beside the page's build tree.
add_executable(bench_web_music ${CMAKE_SOURCE_DIR}/bench/web/music_speed.cpp)
target_link_libraries(bench_web_music PRIVATE bounzer_core)
target_link_options(bench_web_music PRIVATE -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1)
set_target_properties(bench_web_music PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The plain step for node, to compare its hashes with the desktop build's.
add_executable(bounzer_steps_node ${CMAKE_SOURCE_DIR}/tools/steps/main.cpp)
target_link_libraries(bounzer_steps_node PRIVATE bounzer_core)
target_link_options(bounzer_steps_node PRIVATE -fwasm-exceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1)
set_target_properties(bounzer_steps_node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
