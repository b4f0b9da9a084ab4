# Run by CPack on its staging folder: Debian installs manual pages compressed,
# with gzip -9n (no name or time stamp inside, so the package is the same on
# every build). A plain `cmake --install` keeps them as they are.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
