# The brand font is fetched by scripts/setup into a cache outside the work tree and copied
# into the build's assets here; it is never part of the repository.
if(DEFINED ENV{QUILLFEN_FONT_CACHE})
  set(_font_cache_default "$ENV{QUILLFEN_FONT_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_font_cache_default "$ENV{XDG_CACHE_HOME}/quillfen/fonts/0.4.1")
else()
  set(_font_cache_default "$ENV{HOME}/.cache/quillfen/fonts/0.4.1")
endif()
set(QUILLFEN_FONT_CACHE "${_font_cache_default}" CACHE PATH "Folder holding the unpacked brand font (scripts/setup)")

set(QUILLFEN_ASSETS_BUILD_DIR ${CMAKE_BINARY_DIR}/assets)
set(_font_files
  BricolageGrotesque_400Regular.ttf
  BricolageGrotesque_700Bold.ttf
  BricolageGrotesque_800ExtraBold.ttf)

set(QUILLFEN_FONT_OUTPUTS "")
foreach(_file IN LISTS _font_files)
  file(GLOB_RECURSE _found "${QUILLFEN_FONT_CACHE}/${_file}")
  if(NOT _found)
    message(FATAL_ERROR "Brand font ${_file} missing in ${QUILLFEN_FONT_CACHE}: run scripts/setup")
  endif()
  list(GET _found 0 _src)
  configure_file(${_src} ${QUILLFEN_ASSETS_BUILD_DIR}/fonts/${_file} COPYONLY)
  list(APPEND QUILLFEN_FONT_OUTPUTS ${QUILLFEN_ASSETS_BUILD_DIR}/fonts/${_file})
endforeach()
if(NOT EXISTS "${QUILLFEN_FONT_CACHE}/LICENSE_FONT")
  message(FATAL_ERROR "Font licence missing in ${QUILLFEN_FONT_CACHE}: run scripts/setup")
endif()
configure_file(${QUILLFEN_FONT_CACHE}/LICENSE_FONT ${QUILLFEN_ASSETS_BUILD_DIR}/fonts/OFL.txt COPYONLY)
