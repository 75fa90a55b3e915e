# Run at install time (included by cmake_install.cmake): configures a template for the prefix
# being installed into, which is the package's /usr under CPack and the install's own prefix
# under `cmake --install` (also one given with --prefix), then installs the result under that
# prefix, recorded in install_manifest.txt like every other installed file.
#   POD_TEMPLATE     the template: @POD_INSTALLED_PROGRAM@, @POD_INSTALLED_WORKFOLDER@ and
#                    @POD_INSTALLED_UNITS@ in it stand for the installed program, the installed
#                    working folder's files and the systemd user units' folder
#   POD_DESTINATION  the folder under the prefix to install the result into
#   POD_BINDIR, POD_WORKFOLDER, POD_UNITDIR  the program's folder, the working folder's files
#                    and the user units' folder, under the prefix
#   POD_WORK_DIR     a folder of the build to configure in
# Included, not called: the manifest must stay in the scope of cmake_install.cmake.
set(POD_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${POD_BINDIR}/pod")
set(POD_INSTALLED_WORKFOLDER "${CMAKE_INSTALL_PREFIX}/${POD_WORKFOLDER}")
set(POD_INSTALLED_UNITS "${CMAKE_INSTALL_PREFIX}/${POD_UNITDIR}")
get_filename_component(_pod_name "${POD_TEMPLATE}" NAME)
string(REGEX REPLACE "\\.in$" "" _pod_name "${_pod_name}")
# A folder per prefix: a package built meanwhile leaves an install's file as it was.
string(MD5 _pod_key "${CMAKE_INSTALL_PREFIX}")
set(_pod_configured "${POD_WORK_DIR}/${_pod_key}/${_pod_name}")
configure_file("${POD_TEMPLATE}" "${_pod_configured}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${POD_DESTINATION}" TYPE FILE
  FILES "${_pod_configured}")
