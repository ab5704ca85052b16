# The Linux install (cmake --install build --prefix P) and its Debian package (cpack):
# the three programs, the shipped landscape, man pages made from the programs' --help,
# the desktop file and the icon the data tool draws.

# The release date of the version: the date of the man pages and the changelog entry,
# so that the same sources make the same files.
set(KVAREL_RELEASE_EPOCH 1798156800)  # 2026-12-25

install(TARGETS kvarel kvarel-data kvarel-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The tracked files of data/, not an octree cache or viewpoints left there by a run.
execute_process(COMMAND git ls-files data WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE KVAREL_DATA_FILES OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE listed)
if(NOT listed EQUAL 0 OR KVAREL_DATA_FILES STREQUAL "")
  message(FATAL_ERROR "git ls-files data gave no files: the landscape to install is unknown")
endif()
string(REPLACE "\n" ";" KVAREL_DATA_FILES "${KVAREL_DATA_FILES}")
list(TRANSFORM KVAREL_DATA_FILES PREPEND ${CMAKE_SOURCE_DIR}/)
execute_process(COMMAND git rev-parse --path-format=absolute --git-path index WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE git_index OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_index})
install(FILES ${KVAREL_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kvarel/data)

# Man pages: help2man runs each program's --help and --version.
find_program(HELP2MAN help2man REQUIRED)
set(KVAREL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KVAREL_MAN_PAGES)
foreach(program kvarel kvarel-data kvarel-bench)
  if(program STREQUAL "kvarel")
    set(summary "real-time terrain viewer")
  elseif(program STREQUAL "kvarel-data")
    set(summary "write Kvarel's landscapes and import elevation rasters")
  else()
    set(summary "measure Kvarel's rendering methods on a flight over a terrain")
  endif()
  set(page ${KVAREL_MAN_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KVAREL_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KVAREL_RELEASE_EPOCH}
            ${HELP2MAN} --no-info --no-discard-stderr --name=${summary} --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program}
    COMMENT "Man page of ${program}"
    VERBATIM)
  list(APPEND KVAREL_MAN_PAGES ${page}.gz)
endforeach()

# The icon, drawn by the data tool, and Debian's copyright and changelog files.
set(KVAREL_ICON_SIZES 48 128)
set(KVAREL_ICONS)
foreach(size ${KVAREL_ICON_SIZES})
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/kvarel.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND $<TARGET_FILE:kvarel-data> icon ${icon} ${size}
    DEPENDS kvarel-data
    COMMENT "Icon of ${size} x ${size} pixels"
    VERBATIM)
  list(APPEND KVAREL_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian's copyright file is the licence with the list of what else is inside.
set(KVAREL_COPYRIGHT ${CMAKE_BINARY_DIR}/package/copyright)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
file(READ ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md third_party_text)
file(WRITE ${KVAREL_COPYRIGHT} "${license_text}\n\n${third_party_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
             ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md)
set(KVAREL_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(
  OUTPUT ${KVAREL_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/package/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/package/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "The package's changelog"
  VERBATIM)

add_custom_target(kvarel_install_files ALL DEPENDS ${KVAREL_MAN_PAGES} ${KVAREL_ICONS} ${KVAREL_CHANGELOG})

install(FILES ${KVAREL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kvarel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KVAREL_COPYRIGHT} ${KVAREL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: kvarel_VERSION_amd64.deb, its dependencies from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvarel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time terrain viewer comparing rendering methods")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kvarel flies a camera over a textured height-map landscape and switches between\n"
    "rendering methods to compare them: OpenGL lighting against CPU vertex colours,\n"
    "OpenGL fog against a CPU blending fog, octree culling, a sky box, wireframe and\n"
    "diagnostic views. Flights can be recorded, replayed, measured and exported as\n"
    "H.264 videos. The package holds the viewer, the data tool kvarel-data (which\n"
    "imports elevation rasters through GDAL) and the benchmark kvarel-bench.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kvarel developers <kvarel@kvarel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

if(KVAREL_TESTS)
  set(programs $<TARGET_FILE:kvarel> $<TARGET_FILE:kvarel-data> $<TARGET_FILE:kvarel-bench>)
  add_test(NAME third_party_entries COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/third_party_test.sh
                                            ${CMAKE_SOURCE_DIR} ${programs})
  add_test(NAME man_pages COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/man_pages_test.sh ${KVAREL_MAN_DIR}
                                  ${programs})
  add_test(NAME installed_viewer COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installed_viewer_test.sh
                                         ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(installed_viewer PROPERTIES TIMEOUT 600)
endif()
