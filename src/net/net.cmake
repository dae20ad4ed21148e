# Play across machines (src/net): the relay envelope and room codes, plain code the relay, the desktop
# game and the page all compile; and the desktop's relay client over libwebsockets, which bounzer-relay
# (tools/relay) is built on too. Without libwebsockets-dev (or libssl-dev) the client, the relay and their tests are left out.
add_library(bounzer_net STATIC ${CMAKE_SOURCE_DIR}/src/net/relay_envelope.cpp ${CMAKE_SOURCE_DIR}/src/net/relay_event.cpp
  ${CMAKE_SOURCE_DIR}/src/net/room_code.cpp)
target_include_directories(bounzer_net PUBLIC ${CMAKE_SOURCE_DIR}/src)
pkg_check_modules(LWS IMPORTED_TARGET libwebsockets)
# wss:// is libwebsockets' own TLS on OpenSSL; the client reads OpenSSL's verdict on a relay's certificate
# to say why it was refused.
find_package(OpenSSL COMPONENTS Crypto)
if(LWS_FOUND AND OPENSSL_FOUND)
  add_library(bounzer_relay_client STATIC ${CMAKE_SOURCE_DIR}/src/net/relay_client.cpp
    ${CMAKE_SOURCE_DIR}/src/net/relay_send.cpp)
  target_link_libraries(bounzer_relay_client PUBLIC bounzer_net PkgConfig::LWS PRIVATE OpenSSL::Crypto)
else()
  message(STATUS "libwebsockets or OpenSSL not found: bounzer-relay and the relay client are not built (scripts/install-deps.sh)")
endif()

# A shared game on the desktop (src/join): the game thread of a site of a room, on the relay's client.
if(TARGET bounzer_relay_client)
  add_library(bounzer_join STATIC ${CMAKE_SOURCE_DIR}/src/join/join_thread.cpp ${CMAKE_SOURCE_DIR}/src/join/shared_replay.cpp
    ${CMAKE_SOURCE_DIR}/src/join/drawing_hold.cpp)
  target_link_libraries(bounzer_join PUBLIC bounzer_netplay bounzer_relay_client)
endif()
