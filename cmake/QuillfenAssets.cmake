# The repository's assets go into the build's assets folder beside the brand font, where the
# engine bundles them with the app.
set(_assets_source_dir ${PROJECT_SOURCE_DIR}/assets)
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS RELATIVE ${_assets_source_dir} ${_assets_source_dir}/*)
foreach(_file IN LISTS _asset_files)
  configure_file(${_assets_source_dir}/${_file} ${QUILLFEN_ASSETS_BUILD_DIR}/${_file} COPYONLY)
endforeach()
