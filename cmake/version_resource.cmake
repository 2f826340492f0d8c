# nimbrel_version_resource(target DESCRIPTION text [MANIFEST template]): the Windows file
# properties of a program or library: a version resource with the product name, the
# description and the version of app/core/app_version.h (read here, so the version stays
# written once), and for a program its application manifest.
set(NIMBREL_VERSION_HEADER ${CMAKE_SOURCE_DIR}/app/core/app_version.h)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${NIMBREL_VERSION_HEADER})
file(STRINGS ${NIMBREL_VERSION_HEADER} _nimbrel_version_line
  REGEX "kAppVersion\\[\\] = \"[0-9]+\\.[0-9]+\\.[0-9]+\"")
if(NOT _nimbrel_version_line MATCHES "\"([0-9]+)\\.([0-9]+)\\.([0-9]+)\"")
  message(FATAL_ERROR "No version of the form \"1.2.3\" in ${NIMBREL_VERSION_HEADER}")
endif()
set(NIMBREL_VERSION_MAJOR ${CMAKE_MATCH_1})
set(NIMBREL_VERSION_MINOR ${CMAKE_MATCH_2})
set(NIMBREL_VERSION_PATCH ${CMAKE_MATCH_3})
set(NIMBREL_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")

function(nimbrel_version_resource target)
  cmake_parse_arguments(V "" "DESCRIPTION;MANIFEST" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(NIMBREL_FILE_TYPE VFT_APP)
    set(NIMBREL_FILE_NAME "${target}.exe")
  else()
    set(NIMBREL_FILE_TYPE VFT_DLL)
    set(NIMBREL_FILE_NAME "${target}.dll")
  endif()
  set(NIMBREL_FILE_DESCRIPTION "${V_DESCRIPTION}")
  set(NIMBREL_INTERNAL_NAME "${target}")
  set(NIMBREL_MANIFEST_LINE "")
  if(V_MANIFEST)
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${V_MANIFEST} ${manifest} @ONLY)
    # 1 is the manifest a process is created with, 24 the manifest resource type.
    set(NIMBREL_MANIFEST_LINE "1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(V_MANIFEST)
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
  endif()
endfunction()
