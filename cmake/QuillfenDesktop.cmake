# The app as a Linux desktop citizen: `cmake --install` (and so the CPack archive) adds
# share/applications/<id>.desktop, the program icon (the Windows build's drawing) in the hicolor
# theme at each size of the icon file, share/metainfo/<id>.metainfo.xml (AppStream) with the
# installed release from assets/app_manifest.yaml, bin/quillfen (the desktop entry's command)
# and the view tests' screenshots that the metainfo names, where the tests have made them.
# The id is also the MPRIS DesktopEntry (app/desktop).
set(QUILLFEN_DESKTOP_ID "example.quillfen.Quillfen" CACHE STRING
    "Reverse-DNS id of the desktop entry and AppStream component (the label's domain, reversed)")

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(QUILLFEN_DESKTOP_DIR ${CMAKE_BINARY_DIR}/desktop)

function(quillfen_xml_text out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The installed release, as start-up reads it.
set(_manifest ${PROJECT_SOURCE_DIR}/assets/app_manifest.yaml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_manifest})
file(STRINGS ${_manifest} _version_line REGEX "^version:")
file(STRINGS ${_manifest} _date_line REGEX "^quillfen_release_date:")
string(REGEX REPLACE "^version:[ \t]*([^ \t#]+).*" "\\1" _release_version "${_version_line}")
string(REGEX REPLACE "^quillfen_release_date:[ \t]*([0-9-]+).*" "\\1" _release_date "${_date_line}")
if(NOT _release_version OR NOT _release_date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "assets/app_manifest.yaml names no version and release date")
endif()
quillfen_xml_text(_release_version "${_release_version}")
set(QUILLFEN_XML_RELEASES "    <release version=\"${_release_version}\" date=\"${_release_date}\"/>\n")

# Published by the label beside the Windows release; the install carries the files.
set(_screenshots main_menu "Das Hauptmenü mit den vier Bereichen"
                 book_reader "Ein Buch im Leser"
                 album_player "Eine Albumseite mit Trackliste und laufender Wiedergabe")
set(QUILLFEN_XML_SCREENSHOTS "")
set(_screenshot_files "")
set(_type " type=\"default\"")
while(_screenshots)
  list(POP_FRONT _screenshots _name _caption)
  string(APPEND QUILLFEN_XML_SCREENSHOTS
    "    <screenshot${_type}>\n"
    "      <caption>${_caption}</caption>\n"
    "      <image>https://${QUILLFEN_DOWNLOADS_HOST}/app/linux/screenshots/${_name}.png</image>\n"
    "    </screenshot>\n")
  list(APPEND _screenshot_files ${CMAKE_BINARY_DIR}/screenshots/${_name}.png)
  set(_type "")
endwhile()

quillfen_xml_text(QUILLFEN_XML_LABEL_NAME "${QUILLFEN_LABEL_NAME}")
configure_file(${PROJECT_SOURCE_DIR}/host/linux/desktop/quillfen.desktop.in
               ${QUILLFEN_DESKTOP_DIR}/${QUILLFEN_DESKTOP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/host/linux/desktop/quillfen.metainfo.xml.in
               ${QUILLFEN_DESKTOP_DIR}/${QUILLFEN_DESKTOP_ID}.metainfo.xml @ONLY)

# The icon theme's files, from the icon that the Windows build draws.
add_executable(quillfen_desktop_icons ${PROJECT_SOURCE_DIR}/tools/desktop_icons/main.cpp)
target_link_libraries(quillfen_desktop_icons PRIVATE Qt6::Gui)
set(_icons_stamp ${QUILLFEN_DESKTOP_DIR}/icons.stamp)
add_custom_command(OUTPUT ${_icons_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUILLFEN_DESKTOP_DIR}/icons
  COMMAND quillfen_desktop_icons ${CMAKE_BINARY_DIR}/windows-icon/quillfen.ico ${QUILLFEN_DESKTOP_DIR}/icons
          ${QUILLFEN_DESKTOP_ID}
  COMMAND ${CMAKE_COMMAND} -E touch ${_icons_stamp}
  DEPENDS quillfen_desktop_icons quillfen_windows_icon ${CMAKE_BINARY_DIR}/windows-icon/quillfen.ico
  COMMENT "Writing the desktop icons"
  VERBATIM)
add_custom_target(quillfen_desktop_files ALL DEPENDS ${_icons_stamp})

install(FILES ${QUILLFEN_DESKTOP_DIR}/${QUILLFEN_DESKTOP_ID}.desktop DESTINATION share/applications COMPONENT desktop)
install(FILES ${QUILLFEN_DESKTOP_DIR}/${QUILLFEN_DESKTOP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT desktop)
install(DIRECTORY ${QUILLFEN_DESKTOP_DIR}/icons/ DESTINATION share/icons/hicolor COMPONENT desktop)
install(FILES ${_screenshot_files} DESTINATION share/${QUILLFEN_DESKTOP_ID}/screenshots OPTIONAL COMPONENT desktop)
# The command of the desktop entry; the program finds its folder through the link.
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../quillfen \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quillfen\" SYMBOLIC)" COMPONENT desktop)
