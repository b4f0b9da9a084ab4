# Read by cpack before it makes the package: the maintainer is the build's
# setting (TILEDIT_PACKAGE_CONTACT), else the packager's own, from DEBFULLNAME
# and DEBEMAIL as Debian's tools take it (DEBEMAIL alone may be
# "Name <address>"). A package never goes out with an address made up.
if(NOT CPACK_PACKAGE_CONTACT)
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(CPACK_PACKAGE_CONTACT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  elseif("$ENV{DEBEMAIL}" MATCHES "^[^<>]+ <[^<>]+>$")
    set(CPACK_PACKAGE_CONTACT "$ENV{DEBEMAIL}")
  else()
    message(FATAL_ERROR " tiledit: no package maintainer: configure with -DTILEDIT_PACKAGE_CONTACT=\"Name <address>\" or set DEBFULLNAME and DEBEMAIL")
  endif()
endif()
# The documentation domains (RFC 2606) are nobody's address: an old build
# folder may still hold one in its cache.
if(CPACK_PACKAGE_CONTACT MATCHES "@example\\.(org|com|net)>$")
  message(FATAL_ERROR " tiledit: no package maintainer: ${CPACK_PACKAGE_CONTACT} is a placeholder; configure with -DTILEDIT_PACKAGE_CONTACT=\"Name <address>\" or set DEBFULLNAME and DEBEMAIL")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
