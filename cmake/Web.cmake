# The web build (emscripten): the libraries come from build/web-deps (scripts/web-deps.sh builds
# SDL2, Bullet, PCRE2 and GoogleTest there from Debian's sources), the header-only ones from the
# Debian packages, and the standard library's gaps from src/platform/compat. The targets carry
# the names the native build finds, so the rest of the build reads the same.
set(TROOPLINE_WEB_DEPS ${PROJECT_SOURCE_DIR}/build/web-deps/prefix CACHE PATH
  "Libraries built for the web by scripts/web-deps.sh")
if(NOT EXISTS ${TROOPLINE_WEB_DEPS}/.built-bullet)
  message(FATAL_ERROR "no web libraries in ${TROOPLINE_WEB_DEPS}: run scripts/web-deps.sh first")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${TROOPLINE_WEB_DEPS})
set(SDL2_DIR ${TROOPLINE_WEB_DEPS}/lib/cmake/SDL2 CACHE PATH "" FORCE)
set(GTest_DIR ${TROOPLINE_WEB_DEPS}/lib/cmake/GTest CACHE PATH "" FORCE)
# glm and nlohmann-json are header-only Debian packages in /usr/include; the targets see a folder
# holding links to just those two, never the host's C headers.
set(WEB_HEADERS ${PROJECT_BINARY_DIR}/web-include)
foreach(h glm nlohmann)
  if(NOT EXISTS /usr/include/${h})
    message(FATAL_ERROR "no /usr/include/${h}: run scripts/deps.sh")
  endif()
  file(MAKE_DIRECTORY ${WEB_HEADERS})
  if(NOT EXISTS ${WEB_HEADERS}/${h})
    file(CREATE_LINK /usr/include/${h} ${WEB_HEADERS}/${h} SYMBOLIC)
  endif()
endforeach()
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${WEB_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${WEB_HEADERS})

function(web_library name)
  cmake_parse_arguments(W "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${W_INCLUDES}")
  foreach(l ${W_LIBS})
    set(f ${TROOPLINE_WEB_DEPS}/lib/lib${l}.a)
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "missing ${f}: run scripts/web-deps.sh")
    endif()
    set_property(TARGET ${name} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${f})
  endforeach()
endfunction()
web_library(PkgConfig::PCRE2 INCLUDES ${TROOPLINE_WEB_DEPS}/include LIBS pcre2-8)
web_library(PkgConfig::BULLET INCLUDES ${TROOPLINE_WEB_DEPS}/include/bullet
  LIBS BulletDynamics BulletCollision LinearMath)
# Natively Debian's libstb holds stb's implementations; here they are compiled once.
add_library(troopline_stb STATIC ${PROJECT_SOURCE_DIR}/src/platform/compat/stb.c)
target_include_directories(troopline_stb SYSTEM PUBLIC /usr/include/stb)
add_library(PkgConfig::STB ALIAS troopline_stb)
# Single-threaded: the settings writer runs on the main thread.
add_library(Threads::Threads INTERFACE IMPORTED)

# The compat headers stand before libc++'s own, for every target of this build.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/src/platform/compat)
# libc++ 13 keeps coroutines under std::experimental (the compat header brings them into std).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
# The game catches what the JSON reader and the command runner throw.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# JS helpers SDL's emscripten audio backend calls; emscripten adds them only for its own SDL port.
# (the list sits in a file: its names start with a dollar sign, which no shell leaves alone).
add_link_options(-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/cmake/web-js-helpers.json)
