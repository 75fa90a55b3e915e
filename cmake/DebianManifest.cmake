# Run by CPack before it installs into its staging folder: keeps the build folder's
# install_manifest.txt (the list of what `cmake --install` put in place, which the uninstall
# target removes), since that install writes its own list over it. DebianFiles.cmake puts it
# back.
set(_pod_manifest "${CPACK_POD_BINARY_DIR}/install_manifest.txt")
set(_pod_kept "${CPACK_POD_BINARY_DIR}/install_manifest.txt.kept")
file(REMOVE "${_pod_kept}")
if(EXISTS "${_pod_manifest}")
  file(RENAME "${_pod_manifest}" "${_pod_kept}")
endif()
