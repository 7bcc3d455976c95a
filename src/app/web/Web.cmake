# The browser build: the game compiled by emscripten against the libraries scripts/setup-web
# built from Debian's sources (build/web-libs). Two programs of the same objects: `tollivar`,
# the page's (tollivar.js, .wasm, .data beside our index.html), and `tollivar-node`, the same game
# on Node with the host's files, which runs the scenario scripts for the tests.

set(WEB_LIBS "${CMAKE_SOURCE_DIR}/build/web-libs" CACHE PATH "The web build's libraries (scripts/setup-web)")
if(NOT EXISTS "${WEB_LIBS}/.done")
  message(FATAL_ERROR "${WEB_LIBS}: no libraries for the web build; run scripts/setup --web")
endif()
# The native build of the same tree, whose hashes the wasm build's runs must reach and whose
# backend the browser test plays against.
set(TOLLIVAR_NATIVE_DIR "${CMAKE_SOURCE_DIR}/build/dev" CACHE PATH "A native build of this tree")

# Exceptions are off by default in emscripten; the game throws and catches (content, scripts).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include_directories(BEFORE SYSTEM src/app/web/compat "${WEB_LIBS}/include" "${WEB_LIBS}/include/SDL2")
# clang 14 says so of every coroutine on the experimental names the shim brings in.
add_compile_options(-Wno-deprecated-experimental-coroutine)

set(WEB_LIB_FILES
  "${WEB_LIBS}/lib/libSDL2_ttf.a" "${WEB_LIBS}/lib/libSDL2_mixer.a" "${WEB_LIBS}/lib/libSDL2.a"
  "${WEB_LIBS}/lib/libfreetype.a" "${WEB_LIBS}/lib/libpng16.a" "${WEB_LIBS}/lib/libjpeg.a"
  "${WEB_LIBS}/lib/libz.a" "${WEB_LIBS}/lib/libsqlite3.a")

add_library(tollivar_datadir STATIC src/platform/base/DataDir.cpp)
target_include_directories(tollivar_datadir PUBLIC src)

file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX ".*/platform/base/DataDir\\.cpp$")
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX ".*/platform/net/CurlHttpClient\\.cpp$")
add_library(tollivar_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(tollivar_platform PUBLIC src)
target_link_libraries(tollivar_platform PUBLIC tollivar_datadir)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
     src/state/*.cpp src/level/*.cpp src/character/*.cpp src/menu/*.cpp src/online/*.cpp src/ads/*.cpp)
add_library(tollivar_game STATIC ${GAME_SOURCES})
target_link_libraries(tollivar_game PUBLIC tollivar_platform)
target_compile_definitions(tollivar_game PRIVATE
  TOLLIVAR_BACKEND_URL="${TOLLIVAR_BACKEND_URL}" TOLLIVAR_AD_GAME_ID="${TOLLIVAR_AD_GAME_ID}")

file(GLOB_RECURSE APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(tollivar_app STATIC ${APP_SOURCES})
target_link_libraries(tollivar_app PUBLIC tollivar_game)
target_compile_definitions(tollivar_app PRIVATE TOLLIVAR_SOURCE_CONTENT="/content"
  TOLLIVAR_VERSION="${PROJECT_VERSION}" TOLLIVAR_BACKEND_URL="${TOLLIVAR_BACKEND_URL}"
  TOLLIVAR_AD_GAME_ID="${TOLLIVAR_AD_GAME_ID}")

# SDL2 built outside emscripten's ports needs two library functions pulled in by name (listed in
# a file: their names begin with a dollar, which the build tools would take for theirs).
set(WEB_COMMON_LINK -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/src/app/web/library-funcs.json"
    "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\"]" "-sEXPORTED_RUNTIME_METHODS=[\"ccall\"]" -lGL)

set(WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_executable(tollivar src/app/main.cpp)
set_target_properties(tollivar PROPERTIES SUFFIX ".js")
target_link_libraries(tollivar PRIVATE tollivar_app ${WEB_LIB_FILES})
target_link_options(tollivar PRIVATE ${WEB_COMMON_LINK} -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js
  "--pre-js=${CMAKE_SOURCE_DIR}/src/app/web/pre.js"
  "--preload-file=${CMAKE_SOURCE_DIR}/content@/content" "--preload-file=${WEB_FONT}@${WEB_FONT}")
set_property(TARGET tollivar APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/src/app/web/pre.js")
file(GLOB_RECURSE WEB_CONTENT_FILES CONFIGURE_DEPENDS content/*)
set_property(TARGET tollivar APPEND PROPERTY LINK_DEPENDS ${WEB_CONTENT_FILES})
# Our own page beside them (emcc's page template is not used).
configure_file(src/app/web/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)

add_executable(tollivar-node src/app/main.cpp)
set_target_properties(tollivar-node PROPERTIES SUFFIX ".js")
target_link_libraries(tollivar-node PRIVATE tollivar_app ${WEB_LIB_FILES})
target_link_options(tollivar-node PRIVATE ${WEB_COMMON_LINK} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)

# Tests of the web build (ctest --preset web): every scenario script that needs no backend, run
# by the wasm build under Node, ends at the native build's hash; the page in Chromium.
enable_testing()
file(GLOB SCENARIOS CONFIGURE_DEPENDS tests/scenarios/*.scn)
set(native_only "")
foreach(scn ${SCENARIOS})
  # A script that starts the local backend needs a process the wasm build cannot start.
  file(STRINGS ${scn} backend_lines REGEX "^[ \t]*backend[ \t]+local")
  if(backend_lines)
    get_filename_component(scn_name ${scn} NAME_WE)
    list(APPEND native_only ${scn_name})
    continue()
  endif()
  get_filename_component(scn_name ${scn} NAME_WE)
  add_test(NAME web.scenario.${scn_name}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/web/same_hash.sh $<TARGET_FILE:tollivar-node>
                   ${TOLLIVAR_NATIVE_DIR}/tollivar ${scn} ${CMAKE_SOURCE_DIR}/content)
endforeach()
list(LENGTH native_only native_only_count)
message(STATUS "web: ${native_only_count} scenario scripts start the local backend and run on the native build only: ${native_only}")
add_test(NAME web.browser
         COMMAND node --test ${CMAKE_SOURCE_DIR}/tests/web/browser.test.mjs)
set_tests_properties(web.browser PROPERTIES TIMEOUT 600 ENVIRONMENT
  "TOLLIVAR_WEB_DIR=$<TARGET_FILE_DIR:tollivar>;TOLLIVAR_BACKEND_BIN=${TOLLIVAR_NATIVE_DIR}/tollivar-backend;TOLLIVAR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
