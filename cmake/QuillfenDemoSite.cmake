# A demo build points the app at the local demo site (tools/demo_site): both hosts are
# "localhost:<port>", and the build trusts the demo site's own CA through
# QUILLFEN_EXTRA_CA_FILE. Its CA and server certificate are made once per build tree.
option(QUILLFEN_DEMO_SITE "Point the app at the local demo site and build its end-to-end test" OFF)
set(QUILLFEN_DEMO_PORT "47443" CACHE STRING "Port of the local demo site in a demo build")

if(QUILLFEN_DEMO_SITE)
  set(QUILLFEN_DEMO_CERT_DIR ${CMAKE_BINARY_DIR}/demo_site/certs)
  if(NOT EXISTS ${QUILLFEN_DEMO_CERT_DIR}/server.pem)
    execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/make_test_certs.sh ${QUILLFEN_DEMO_CERT_DIR}
                    RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "Making the demo site's certificates failed")
    endif()
  endif()
  set(QUILLFEN_CATALOG_HOST "localhost:${QUILLFEN_DEMO_PORT}" CACHE STRING "Host of the catalog site (WordPress REST API)" FORCE)
  set(QUILLFEN_DOWNLOADS_HOST "localhost:${QUILLFEN_DEMO_PORT}" CACHE STRING "Host that serves the release manifest" FORCE)
  set(QUILLFEN_EXTRA_CA_FILE "${QUILLFEN_DEMO_CERT_DIR}/ca.pem" CACHE FILEPATH
      "PEM file of further CA certificates this build trusts (empty: none)" FORCE)
endif()
