# `cmake --install` lays the program out as the bundle folder is laid out: the host, the
# engine and plugin libraries beside it, data/ with the app library and the asset folder.
# CPack packs that layout as QUILLFEN-<version>-linux-x86_64.tar.gz (build/<preset>/packages/).
# Qt and the other libraries come from the system.
set_target_properties(quillfen quillfen_engine quillfen_audio_player_plugin PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(quillfen_app PROPERTIES INSTALL_RPATH "$ORIGIN/..")

install(TARGETS quillfen RUNTIME DESTINATION .)
install(TARGETS quillfen_engine quillfen_audio_player_plugin LIBRARY DESTINATION .)
install(TARGETS quillfen_app LIBRARY DESTINATION data)
install(DIRECTORY ${QUILLFEN_BUNDLE_DIR}/data/quillfen_assets DESTINATION data)

set(CPACK_PACKAGE_NAME "QUILLFEN")
set(CPACK_PACKAGE_VENDOR "${QUILLFEN_LABEL_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "TGZ")
set(CPACK_PACKAGE_FILE_NAME "QUILLFEN-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
