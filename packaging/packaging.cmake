# What a user's system needs beyond the programs: bash completion, the desktop
# entry with its icon, the package's documents, and the Debian package
# (`cpack -G DEB` in the build folder).

set(TILEDIT_PACKAGE_CONTACT "tiledit developers <tiledit-dev@example.org>"
    CACHE STRING "The package's maintainer, as Name <address>")

# The icon is tile 0 of the sample set (red bricks) in the editor's palette,
# at the sizes of the hicolor theme.
add_executable(mkicon ${CMAKE_CURRENT_LIST_DIR}/../tools/mkicon.cpp)
target_link_libraries(mkicon PRIVATE tileset pngtools_core)
set(ICON_SIZES 16 22 24 32 48 64 128 256)
set(ICON_FOLDER ${CMAKE_BINARY_DIR}/icons)
set(ICON_FILES)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${ICON_FOLDER}/${size}x${size}/apps/tiledit.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND mkicon ${CMAKE_SOURCE_DIR}/samples/demo.set 0 ${ICON_FOLDER} ${ICON_SIZES}
  DEPENDS mkicon ${CMAKE_SOURCE_DIR}/samples/demo.set
  COMMENT "Drawing the tiledit icon")

# Debian wants the change log compressed, and without a time stamp in it.
set(CHANGELOG_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${CHANGELOG_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${CHANGELOG_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the change log")
add_custom_target(packaging_files ALL DEPENDS ${ICON_FILES} ${CHANGELOG_FILE})

include(GNUInstallDirs)
install(DIRECTORY ${ICON_FOLDER}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tiledit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CHANGELOG_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# bash-completion loads a command's completion from the file of its name; the
# one script serves every program that is built.
foreach(program tiledit pcx2btm set2png png2set btm2png png2btm palconv btm2pcx set2pcx tilecheck)
  if(TARGET ${program})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/bash-completion
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiledit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TILEDIT_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile editor and PCX converter for the VGA 256-colour mode")
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tiledit edits sets of 20 tiles of 20x20 pixels, one palette index a pixel,"
  "with a magnified grid, a 1:1 view and a 3x3 preview for working the seams"
  "between tiles. pcx2btm turns a 320x200 PCX picture with 256 colours into a"
  "raw .btm file: the palette in 6-bit components followed by the pixels."
  "Both keep the DOS-era file formats exactly, and run in a window or"
  "unattended in scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries come from the binaries themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-manuals.cmake)
include(CPack)
