# Run by CPack on the staged files before it makes the Debian package: the manual page is
# compressed and the package's changelog added, both with gzip -9n as Debian has them (no name,
# no time stamp inside). The build folder's install_manifest.txt, which CPack's install into
# its staging folder has written over, is put back as the last `cmake --install` left it
# (see DebianManifest.cmake), so that the uninstall target still removes that install.
set(_pod_usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${_pod_usr}/bin")
  message(FATAL_ERROR "The staged files are not in ${_pod_usr}")
endif()

find_program(_pod_gzip gzip REQUIRED)
function(pod_gzip file)
  execute_process(COMMAND "${_pod_gzip}" -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file}: ${status}")
  endif()
endfunction()

pod_gzip("${_pod_usr}/${CPACK_POD_MANDIR}/man1/pod.1")
set(_pod_doc "${_pod_usr}/${CPACK_POD_DOCDIR}")
file(COPY "${CPACK_POD_CHANGELOG}" DESTINATION "${_pod_doc}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
pod_gzip("${_pod_doc}/changelog")

set(_pod_manifest "${CPACK_POD_BINARY_DIR}/install_manifest.txt")
set(_pod_kept "${CPACK_POD_BINARY_DIR}/install_manifest.txt.kept")
if(EXISTS "${_pod_kept}")
  file(RENAME "${_pod_kept}" "${_pod_manifest}")
else()
  file(REMOVE "${_pod_manifest}")
endif()
