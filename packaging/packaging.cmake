# What a user's system needs beyond the programs: tab completion, the desktop
# entry with its icon and metainfo, the file types and their previews, the
# package's documents, and the Debian package (`cpack -G DEB` in the build
# folder).

set(TILEDIT_PACKAGE_CONTACT "" CACHE STRING
    "The package's maintainer, as Name <address> (else DEBFULLNAME and DEBEMAIL when the package is made)")

# The icon is tile 0 of the sample set (red bricks) in the editor's palette,
# at the sizes of the hicolor theme.
add_executable(mkicon ${CMAKE_CURRENT_LIST_DIR}/../tools/mkicon.cpp)
target_link_libraries(mkicon PRIVATE tileset tool pngfile)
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

add_custom_target(packaging_files ALL DEPENDS ${ICON_FILES})

# The programs of the package, for the metainfo and the completions; each
# counts only when its target is built.
set(TILEDIT_PROGRAMS tiledit pcx2btm set2png png2set btm2png png2btm palconv tilecheck btm2pcx set2pcx set2tsx)
# The one name of the application for desktops and software centres: the
# metainfo's id and the desktop entry's file name.
set(TILEDIT_APP_ID org.tiledit.tiledit)
set(TILEDIT_MIME_TYPES application/x-tiledit-set image/x-tiledit-btm)
include(${CMAKE_CURRENT_LIST_DIR}/metainfo.cmake)

include(GNUInstallDirs)
install(DIRECTORY ${ICON_FOLDER}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tiledit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${TILEDIT_APP_ID}.desktop)
install(FILES ${METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The file types, and the previews that file managers make of them.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tiledit.xml)
foreach(kind set btm)
  if(TARGET ${kind}2png)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/tiledit-${kind}.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
  endif()
endforeach()
# The change log goes into the package only, signed by its maintainer
# (changelog.cmake).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Tab completion for each program that is built. bash-completion and fish
# load a command's completion from the file of its name: the bash file is
# installed once, under tiledit's name, and the others are links to it, as
# are fish's. zsh's one file names its programs in its first line.
set(COMPLETED_PROGRAMS)
foreach(program ${TILEDIT_PROGRAMS})
  if(TARGET ${program})
    list(APPEND COMPLETED_PROGRAMS ${program})
  endif()
endforeach()
list(JOIN COMPLETED_PROGRAMS " " PROGRAMS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/completion/_tiledit ${CMAKE_BINARY_DIR}/completion/_tiledit @ONLY)
set(BASH_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(FISH_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/tiledit.bash DESTINATION ${BASH_COMPLETIONS} RENAME tiledit)
install(FILES ${CMAKE_BINARY_DIR}/completion/_tiledit DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/tiledit.fish DESTINATION ${FISH_COMPLETIONS})
foreach(program ${COMPLETED_PROGRAMS})
  if(NOT program STREQUAL tiledit)
    install(CODE "
      set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      file(CREATE_LINK tiledit \"\${folder}/${BASH_COMPLETIONS}/${program}\" SYMBOLIC)
      file(CREATE_LINK tiledit.fish \"\${folder}/${FISH_COMPLETIONS}/${program}.fish\" SYMBOLIC)")
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiledit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TILEDIT_PACKAGE_CONTACT}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/contact.cmake)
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
set(CPACK_TILEDIT_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-manuals.cmake ${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
include(CPack)
