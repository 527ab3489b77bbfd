# The licences of everything the bundle ships besides our own code, gathered by the build from
# the packages' own licence files into the bundle's assets ("assets/licences/"): index.json
# names each package, the libraries of it that the bundle ships and its licence text file.
#
# Shipped are the libraries that the bundle's programs and libraries link, and those that they
# load at run time: the Qt plugins of the kinds our Qt modules load, the plugins of the QML
# modules our QML imports, the GStreamer plugin sets that Qt Multimedia plays audio with, GLib's
# I/O modules and the libraries that plugins open by name; each with the libraries it links in
# turn. QCoro, whose coroutine types are compiled into our libraries from its headers, counts
# by its header package. Three steps find their packages (the system's plugins, the QML imports, our binaries),
# so that a relink of the app only looks at the app's own libraries again; a fourth writes the
# assets. The licences test checks the result against what the bundle links and loads.

# The kinds of Qt plugins (folders of Qt's plugin folder) that our Qt modules load, and the
# packages of the GStreamer plugins that playback finds in GStreamer's registry.
set(QUILLFEN_QT_PLUGIN_KINDS
  platforms platforminputcontexts xcbglintegrations imageformats iconengines tls
  networkinformation multimedia)
set(QUILLFEN_GSTREAMER_PLUGIN_PACKAGES libgstreamer1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav)
# Libraries that plugins open by name at run time, which ldd does not see: GStreamer's HTTP
# source opens libsoup.
set(QUILLFEN_OPENED_LIBRARIES libsoup-3.0.so.0 libsoup-2.4.so.1)

set(QUILLFEN_LICENCES_DIR ${QUILLFEN_BUNDLE_DIR}/data/quillfen_assets/assets/licences)
set(_licence_work_dir ${CMAKE_BINARY_DIR}/licences)
set(_licence_script ${PROJECT_SOURCE_DIR}/cmake/gather_licences.cmake)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
find_program(QUILLFEN_DPKG_QUERY dpkg-query REQUIRED)

set(_system_plugins "")
foreach(_kind IN LISTS QUILLFEN_QT_PLUGIN_KINDS)
  file(GLOB _found CONFIGURE_DEPENDS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/${_kind}/*.so")
  list(APPEND _system_plugins ${_found})
endforeach()
foreach(_package IN LISTS QUILLFEN_GSTREAMER_PLUGIN_PACKAGES)
  execute_process(COMMAND ${QUILLFEN_DPKG_QUERY} -L ${_package}
    OUTPUT_VARIABLE _files RESULT_VARIABLE _status ERROR_VARIABLE _error)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "Licences: the package ${_package} is not installed (scripts/setup): ${_error}")
  endif()
  string(REPLACE "\n" ";" _files "${_files}")
  list(FILTER _files INCLUDE REGEX "/gstreamer-1\\.0/[^/]+\\.so$")
  list(APPEND _system_plugins ${_files})
endforeach()
# GLib's I/O modules, which GLib loads from its module folder (proxy resolvers, settings).
file(GLOB _gio_modules CONFIGURE_DEPENDS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS}/gio/modules/*.so")
list(APPEND _system_plugins ${_gio_modules})
# GStreamer's HTTP source takes whichever libsoup is there; one that is not installed is never
# loaded, so it is not shipped either.
foreach(_library IN LISTS QUILLFEN_OPENED_LIBRARIES)
  set(_path "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS}/${_library}")
  if(EXISTS "${_path}")
    list(APPEND _system_plugins "${_path}")
  endif()
endforeach()
# Header-only code compiled into our libraries: QCoro's coroutine types.
get_target_property(_qcoro_includes QCoro6::Core INTERFACE_INCLUDE_DIRECTORIES)
find_file(QUILLFEN_QCORO_HEADER qcorotask.h PATHS ${_qcoro_includes} PATH_SUFFIXES qcoro NO_DEFAULT_PATH REQUIRED)
list(APPEND _system_plugins ${QUILLFEN_QCORO_HEADER})
list(SORT _system_plugins)

# quillfen_licence_step(<name> <comment> <arguments...> DEPENDS <files...>): one step finding
# packages into <name>.tsv. The file is rewritten only when its content changes and is a
# byproduct, so the steps after it run again only then.
function(quillfen_licence_step name comment)
  cmake_parse_arguments(ARG "" "" "ARGS;DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${_licence_work_dir}/${name}.stamp
    BYPRODUCTS ${_licence_work_dir}/${name}.tsv
    COMMAND ${CMAKE_COMMAND} -DMODE=closure ${ARG_ARGS}
            -DOUTPUT=${_licence_work_dir}/${name}.tsv -P ${_licence_script}
    COMMAND ${CMAKE_COMMAND} -E touch ${_licence_work_dir}/${name}.stamp
    DEPENDS ${_licence_script} ${ARG_DEPENDS}
    COMMENT "${comment}"
    VERBATIM)
endfunction()

list(JOIN _system_plugins "\n" _lines)
file(CONFIGURE OUTPUT ${_licence_work_dir}/system_roots.txt CONTENT "${_lines}\n")
quillfen_licence_step(system "Finding the packages of the Qt and GStreamer plugins the bundle loads"
  ARGS -DROOTS_FILE=${_licence_work_dir}/system_roots.txt
  DEPENDS ${_licence_work_dir}/system_roots.txt ${_system_plugins})

# What our QML imports; our own modules are compiled into the app.
set(_qml_roots ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/platform)
file(GLOB_RECURSE _qml_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.qml ${PROJECT_SOURCE_DIR}/platform/*.qml)
list(JOIN _qml_roots "\n" _lines)
file(CONFIGURE OUTPUT ${_licence_work_dir}/qml_roots.txt CONTENT "${_lines}\n")
quillfen_licence_step(qml "Finding the packages of the QML modules the bundle imports"
  ARGS -DQML_ROOTS_FILE=${_licence_work_dir}/qml_roots.txt -DQML_IMPORT_PATH=${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}
       -DQMLIMPORTSCANNER=$<TARGET_FILE:Qt6::qmlimportscanner>
  DEPENDS ${_licence_work_dir}/qml_roots.txt ${_qml_files})

set(_bundle_binaries "")
foreach(_target quillfen quillfen_engine quillfen_audio_player_plugin quillfen_app)
  if(TARGET ${_target})
    list(APPEND _bundle_binaries $<TARGET_FILE:${_target}>)
  endif()
endforeach()
list(JOIN _bundle_binaries "\n" _lines)
file(GENERATE OUTPUT ${_licence_work_dir}/bundle_roots.txt CONTENT "${_lines}\n")
quillfen_licence_step(bundle "Finding the packages of the libraries the bundle links"
  ARGS -DROOTS_FILE=${_licence_work_dir}/bundle_roots.txt -DEXCLUDE_DIR=${QUILLFEN_BUNDLE_DIR}
  DEPENDS ${_licence_work_dir}/bundle_roots.txt ${_bundle_binaries})

set(_licence_lists ${_licence_work_dir}/system.tsv ${_licence_work_dir}/qml.tsv ${_licence_work_dir}/bundle.tsv)
list(JOIN _licence_lists "\n" _lines)
file(CONFIGURE OUTPUT ${_licence_work_dir}/lists.txt CONTENT "${_lines}\n")
add_custom_command(
  OUTPUT ${_licence_work_dir}/assembled.stamp
  BYPRODUCTS ${QUILLFEN_LICENCES_DIR}/index.json
  COMMAND ${CMAKE_COMMAND} -DMODE=assemble -DINPUTS_FILE=${_licence_work_dir}/lists.txt
          -DOUTPUT_DIR=${QUILLFEN_LICENCES_DIR} -P ${_licence_script}
  COMMAND ${CMAKE_COMMAND} -E touch ${_licence_work_dir}/assembled.stamp
  DEPENDS ${_licence_script} ${_licence_lists}
          ${_licence_work_dir}/system.stamp ${_licence_work_dir}/qml.stamp ${_licence_work_dir}/bundle.stamp
  COMMENT "Writing the licences of the shipped packages into the bundle"
  VERBATIM)
add_custom_target(quillfen_licences ALL DEPENDS ${_licence_work_dir}/assembled.stamp)
