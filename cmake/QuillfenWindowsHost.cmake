# Cross-builds the Windows host (host/windows, a project of its own) with mingw-w64 into
# build/<preset>/windows/quillfen.exe, linked against the stub engine of its tests, whose
# Windows-side helpers land in build/<preset>/windows/test/.
set(QUILLFEN_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows CACHE INTERNAL "The cross-built Windows host and its test helpers")

# The icon is drawn here, by a program of the build machine.
add_executable(quillfen_make_icon ${PROJECT_SOURCE_DIR}/host/windows/icon/make_icon.cpp)
set_target_properties(quillfen_make_icon PROPERTIES AUTOMOC OFF)
set(_icon ${CMAKE_BINARY_DIR}/windows-icon/quillfen.ico)
add_custom_command(OUTPUT ${_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows-icon
  COMMAND quillfen_make_icon ${_icon}
  DEPENDS quillfen_make_icon
  COMMENT "Drawing the Windows program icon")
add_custom_target(quillfen_windows_icon DEPENDS ${_icon})

find_program(QUILLFEN_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT QUILLFEN_MINGW_CXX)
  message(WARNING "mingw-w64 not found (scripts/setup installs it): the Windows host is not built")
  return()
endif()

include(ExternalProject)
ExternalProject_Add(quillfen_windows_host
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/host/windows
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows-build
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.toolchain.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  CMAKE_CACHE_ARGS
    -DQUILLFEN_WARNINGS_AS_ERRORS:BOOL=${QUILLFEN_WARNINGS_AS_ERRORS}
    -DQUILLFEN_WINDOWS_HOST_STUBS:BOOL=ON
    -DQUILLFEN_ICON_FILE:FILEPATH=${_icon}
    -DQUILLFEN_WINDOWS_OUTPUT_DIR:PATH=${QUILLFEN_WINDOWS_DIR}
    "-DQUILLFEN_LABEL_NAME:STRING=${QUILLFEN_LABEL_NAME}"
    "-DQUILLFEN_COPYRIGHT:STRING=${QUILLFEN_COPYRIGHT}"
  # The machine is shared: the inner build keeps to a few jobs.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${QUILLFEN_WINDOWS_DIR}/quillfen.exe
  DEPENDS quillfen_windows_icon)
