# A Debian package: cpack -G DEB in the build directory.
set(CPACK_PACKAGE_NAME gelvarn)
set(CPACK_PACKAGE_VENDOR "GELVARN")
set(CPACK_PACKAGE_CONTACT "GELVARN developers <gelvarn-dev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "geochemical calculations on natural waters: speciation, saturation, reaction paths")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "GELVARN computes the distribution of aqueous species of a water from its analysis, "
    "the saturation state of minerals, and reaction paths: mixing, titration, mass "
    "transfer, mineral equilibrium and temperature change.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-matplotlib")
find_program(GELVARN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GELVARN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  # gelvarn-inverse, built when GLPK was found, needs its library.
  if(GLPK_LIBRARY)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libglpk40")
  endif()
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
