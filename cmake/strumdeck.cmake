# Shared build settings and the helpers every folder's CMakeLists.txt uses.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)

include(GNUInstallDirs)
set(STRUMDECK_INSTALL_SONGS_DIR ${CMAKE_INSTALL_DATADIR}/strumdeck/songs)
# The installed songs seen from the installed programs' folder: finding them there tells a
# program that it runs installed.
file(RELATIVE_PATH STRUMDECK_SONGS_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/strumdeck/songs)

add_library(sd_options INTERFACE)
target_compile_options(sd_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(sd_options INTERFACE NO_SDL_GLEXT)
target_include_directories(sd_options INTERFACE ${PROJECT_SOURCE_DIR})
# Windows: the system headers without their rarely used parts and min/max macros; the C++
# and thread run-time libraries linked in, so that only SDL.dll goes beside the programs.
if(WIN32)
  target_compile_definitions(sd_options INTERFACE WIN32_LEAN_AND_MEAN= NOMINMAX)
  # <SDL/SDL.h> and <tremor/...> as on Linux: the folder above the one SDL's flags name.
  target_include_directories(sd_options INTERFACE ${SDL_INCLUDEDIR})
  target_link_options(sd_options INTERFACE -static)
  # The static Tremor needs libogg after it.
  pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
  target_link_libraries(PkgConfig::TREMOR INTERFACE PkgConfig::OGG)
  # SDL's start-up code: its WinMain calls the game's main and sends standard output to
  # stdout.txt beside the program, which runs without a console.
  set(STRUMDECK_START_UP mingw32 ${SDL_LIBRARY_DIRS}/libSDLmain.a -mwindows)
endif()
# Sanitizer builds: every report ends the run (no recovery), so a test that triggers one fails.
if(STRUMDECK_SANITIZE STREQUAL "address")
  target_compile_options(sd_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(sd_options INTERFACE -fsanitize=address,undefined)
elseif(STRUMDECK_SANITIZE STREQUAL "thread")
  target_compile_options(sd_options INTERFACE -fsanitize=thread)
  target_link_options(sd_options INTERFACE -fsanitize=thread)
endif()

# strumdeck_library(name SOURCES ... [LIBS ...]): a static library of one subsystem.
function(strumdeck_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC sd_options ${ARG_LIBS})
endfunction()

# strumdeck_program(name backend): one of the two programs, the shared game plus one backend.
function(strumdeck_program name backend)
  if(NOT TARGET ${backend} OR NOT TARGET sd_program)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/program/main.cpp)
  target_link_libraries(${name} PRIVATE sd_options ${STRUMDECK_START_UP}
    "$<LINK_GROUP:RESCAN,${STRUMDECK_GAME_LIBS};${backend}>"
    PkgConfig::SDL PkgConfig::TREMOR Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# strumdeck_test(name SOURCES ... [LIBS ...] [LABELS ...] [WINDOW] [ALONE]): one GoogleTest program.
# WINDOW marks tests that open an X11 window or an audio device; the test script gives
# them a private Xvfb display and SDL's disk audio driver. ALONE marks tests that play to
# the song clock in real time: a frame stalled by other tests' load (or by the X server they
# share) lets the clock jump past a note, so they run with no other test beside them.
function(strumdeck_test name)
  cmake_parse_arguments(ARG "WINDOW;ALONE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE sd_options
    "$<LINK_GROUP:RESCAN,${ARG_LIBS}>" GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    STRUMDECK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" STRUMDECK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels ${ARG_LABELS})
  if(ARG_WINDOW)
    list(APPEND labels window)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
  if(ARG_ALONE)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
