# Run by CPack on its staging folder: the change log, signed by the package's
# maintainer (contact.cmake), compressed as Debian wants it: gzip -9n, with no
# name or time stamp inside, so that the package is the same on every build.
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
file(READ "${CPACK_TILEDIT_CHANGELOG}" text)
string(REPLACE "@MAINTAINER@" "${CPACK_PACKAGE_CONTACT}" text "${text}")
file(MAKE_DIRECTORY "${doc}")
file(WRITE "${doc}/changelog" "${text}")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${doc}/changelog failed")
endif()
