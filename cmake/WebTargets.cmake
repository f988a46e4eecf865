# The web build's executables. Under node (-sNODERAWFS: the real file system) the game runs as on
# the desktop's command line (headless, check) and the test suite runs; the browser build packs
# the data folder and plays in the page that scripts/make_site.py lays out in build/web/site/.
set(WEB_NODE_LINK -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
target_link_options(troopline PRIVATE ${WEB_NODE_LINK})
if(TARGET troopline_tests)
  target_link_options(troopline_tests PRIVATE ${WEB_NODE_LINK})
  file(GLOB WEB_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/fuzz_*.cpp)
  foreach(f ${WEB_FUZZ_SOURCES})
    get_filename_component(n ${f} NAME_WE)
    target_link_options(replay_${n} PRIVATE ${WEB_NODE_LINK})
  endforeach()
endif()

set(WEB_PAGE ${PROJECT_SOURCE_DIR}/src/app/web)
file(GLOB_RECURSE WEB_DATA CONFIGURE_DEPENDS ${TROOPLINE_DATA_DIR}/*)
add_executable(troopline_web EXCLUDE_FROM_ALL src/app/main.cpp)
target_link_libraries(troopline_web PRIVATE troopline_app)
set_target_properties(troopline_web PROPERTIES OUTPUT_NAME troopline
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/browser
  LINK_DEPENDS "${WEB_PAGE}/pre.js;${WEB_DATA}")
target_link_options(troopline_web PRIVATE
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=[ccall,FS] -sINITIAL_MEMORY=67108864
  "SHELL:--preload-file ${TROOPLINE_DATA_DIR}@/data"
  "SHELL:--pre-js ${WEB_PAGE}/pre.js")

# The site: page, loader, wasm, data, manifest, service worker (named after the build), icons.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_PAGE}/* ${WEB_PAGE}/icons/*)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/site/index.html
  COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/make_site.py
          --built ${PROJECT_BINARY_DIR}/browser --page ${WEB_PAGE} --out ${PROJECT_BINARY_DIR}/site
  DEPENDS troopline_web ${WEB_PAGE_FILES} ${PROJECT_SOURCE_DIR}/scripts/make_site.py
  COMMENT "Laying out the site in build/web/site")
add_custom_target(troopline_site DEPENDS ${PROJECT_BINARY_DIR}/site/index.html)

# The web part of `make test` (ctest -L web in build/web): the GoogleTest suite under node in a
# few shards, the level checker and the fuzz corpora under node, the same seeded bot run under
# node and natively, and the browser smoke test against the site.
if(TARGET troopline_tests)
  # node itself, without the emulator's --no-experimental-fetch: the test scripts and
  # playwright-core need node's fetch.
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 WEB_NODE)
  # One process, alone: under node every program has the same pid, and the tools' and the
  # tests' scratch folders are named after it.
  set(WEB_SHARDS 1)
  math(EXPR last "${WEB_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME web_suite_${i} COMMAND troopline_tests --gtest_brief=1)
    set_tests_properties(web_suite_${i} PROPERTIES LABELS web TIMEOUT 1800 RUN_SERIAL ON
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${WEB_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
  set_tests_properties(check_shipped_levels PROPERTIES LABELS web)
  foreach(f ${WEB_FUZZ_SOURCES})
    get_filename_component(n ${f} NAME_WE)
    set_tests_properties(replay_${n} PROPERTIES LABELS web)
  endforeach()
  set(TROOPLINE_NATIVE_EXE ${PROJECT_SOURCE_DIR}/build/debug/troopline CACHE FILEPATH
    "The desktop game, for the same-seed comparison with the node build")
  add_test(NAME web_same_seed_as_native COMMAND ${WEB_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/same_seed.test.mjs)
  set_tests_properties(web_same_seed_as_native PROPERTIES LABELS web TIMEOUT 900
    ENVIRONMENT "TROOPLINE_NATIVE=${TROOPLINE_NATIVE_EXE};TROOPLINE_NODE_GAME=$<TARGET_FILE:troopline>;TROOPLINE_NODE=/usr/bin/node")
  add_test(NAME web_replays_under_node COMMAND ${WEB_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/replays.test.mjs)
  set_tests_properties(web_replays_under_node PROPERTIES LABELS web TIMEOUT 600
    ENVIRONMENT "TROOPLINE_NODE_GAME=$<TARGET_FILE:troopline>")
  add_test(NAME web_browser_smoke COMMAND ${WEB_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/smoke.test.mjs
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
  set_tests_properties(web_browser_smoke PROPERTIES LABELS web TIMEOUT 900 RUN_SERIAL ON
    ENVIRONMENT "TROOPLINE_WEB_SITE=${PROJECT_BINARY_DIR}/site;TROOPLINE_WEB_SHOTS=${PROJECT_BINARY_DIR}/shots")
endif()
