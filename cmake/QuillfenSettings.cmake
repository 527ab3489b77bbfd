# Settings of the label, fixed when the app is built. The defaults are placeholders:
# a release build for the label sets each of them on the cmake command line.
set(QUILLFEN_CATALOG_HOST "quillfen.example" CACHE STRING "Host of the catalog site (WordPress REST API)")
set(QUILLFEN_DOWNLOADS_HOST "downloads.quillfen.example" CACHE STRING "Host that serves the release manifest")
# A staging site of the label may use a CA of its own: this build then trusts the CA
# certificates of this PEM file beside the system's. They are compiled in; the system's store
# is never touched.
set(QUILLFEN_EXTRA_CA_FILE "" CACHE FILEPATH "PEM file of further CA certificates this build trusts (empty: none)")
set(QUILLFEN_YOUTUBE_URL "https://www.youtube.com/@quillfen.example" CACHE STRING "The label's YouTube channel (https)")
set(QUILLFEN_INSTAGRAM_URL "https://www.instagram.com/quillfen.example/" CACHE STRING "The label's Instagram profile (https)")
set(QUILLFEN_LABEL_NAME "QUILLFEN (Beispiel-Label)" CACHE STRING "The label's name in the legal texts")
set(QUILLFEN_LABEL_PERSON "Erika Beispiel" CACHE STRING "The person responsible for the label")
set(QUILLFEN_LABEL_STREET "Beispielstraße 1" CACHE STRING "Street and house number")
set(QUILLFEN_LABEL_CITY "12345 Beispielstadt" CACHE STRING "Postal code and city")
set(QUILLFEN_LABEL_COUNTRY "Deutschland" CACHE STRING "Country")
set(QUILLFEN_LABEL_EMAIL "kontakt@quillfen.example" CACHE STRING "Contact e-mail address")
set(QUILLFEN_COPYRIGHT "© 2026 QUILLFEN (Beispiel-Label)" CACHE STRING "The label's copyright notice")

# C++ string literals need their quotes and backslashes escaped.
function(quillfen_cxx_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(name CATALOG_HOST DOWNLOADS_HOST YOUTUBE_URL INSTAGRAM_URL LABEL_NAME LABEL_PERSON
             LABEL_STREET LABEL_CITY LABEL_COUNTRY LABEL_EMAIL COPYRIGHT)
  quillfen_cxx_literal(QUILLFEN_LITERAL_${name} "${QUILLFEN_${name}}")
endforeach()

set(QUILLFEN_EXTRA_CA_PEM "")
if(QUILLFEN_EXTRA_CA_FILE)
  if(NOT EXISTS "${QUILLFEN_EXTRA_CA_FILE}")
    message(FATAL_ERROR "QUILLFEN_EXTRA_CA_FILE: no such file: ${QUILLFEN_EXTRA_CA_FILE}")
  endif()
  file(READ "${QUILLFEN_EXTRA_CA_FILE}" QUILLFEN_EXTRA_CA_PEM)
  if(NOT QUILLFEN_EXTRA_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "QUILLFEN_EXTRA_CA_FILE holds no PEM certificate: ${QUILLFEN_EXTRA_CA_FILE}")
  endif()
  if(QUILLFEN_EXTRA_CA_PEM MATCHES "\\)pem\"")
    message(FATAL_ERROR "QUILLFEN_EXTRA_CA_FILE holds text that cannot be compiled in")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUILLFEN_EXTRA_CA_FILE}")
endif()

set(QUILLFEN_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${QUILLFEN_GENERATED_INCLUDE_DIR}/build_settings.h @ONLY)
add_library(quillfen_build_settings INTERFACE)
target_include_directories(quillfen_build_settings INTERFACE ${QUILLFEN_GENERATED_INCLUDE_DIR})
target_link_libraries(quillfen_build_settings INTERFACE Qt6::Core)
