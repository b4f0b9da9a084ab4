# Release builds, the package's among them, take the hardening flags Debian
# builds its own packages with (dpkg-buildflags: fortified functions, the
# stack protector, read-only relocations bound at start), so that the
# programs are as safe as any packaged beside them. The optimisation and
# debug flags stay the build type's; a sanitizer build has checks of its own
# and a debug build has no optimisation for fortify to work with.
set(hardened_types Release RelWithDebInfo MinSizeRel)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE IN_LIST hardened_types AND NOT (TILEDIT_SANITIZE OR TILEDIT_FUZZ))
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
