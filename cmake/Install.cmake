# Installation and the Debian package: the programs that were built, their desktop entries, icons,
# MIME type and manual pages. Rules apply to whichever of the four programs this build has.
include(GNUInstallDirs)

set(_desktop ${CMAKE_SOURCE_DIR}/desktop)
foreach(program ostrel ostrel-cli placken placken-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(EXISTS ${_desktop}/${program}.1)
      install(FILES ${_desktop}/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endforeach()

# The GIS module that Ostrel's programs load when a job reads or writes a GIS file, in a folder of
# its own under the library directory (src/gis/CMakeLists.txt points the programs there).
if(TARGET ostrel_gis_gdal AND (TARGET ostrel-cli OR TARGET ostrel))
  install(TARGETS ostrel_gis_gdal LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ostrel)
endif()

# The windowed programs: launcher, application icon; Ostrel also its document type.
foreach(program ostrel placken)
  if(TARGET ${program})
    install(FILES ${_desktop}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_desktop}/${program}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()
if(TARGET ostrel)
  install(FILES ${_desktop}/ostrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME ostrel.xml)
  install(FILES ${_desktop}/ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
          RENAME application-x-ostrel-document.svg)
endif()

# cpack -G DEB: dpkg-shlibdeps turns the libraries the programs link into Debian 12 package names.
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR "Ostrel developers")
set(CPACK_PACKAGE_CONTACT "Ostrel developers <ostrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Strain from GNSS station displacements, and a KML to GIS text converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Ostrel computes strain from the displacements or velocities of stations: best fits, strain at\n"
    "points and stations, Delaunay triangles and grids, with maps, results tables, KML and documents.\n"
    "Placken turns Ostrel's KML into GIS text files for a drawing program.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plot's font (a metric-compatible Helvetica); the libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35")
# The Python module (python/CMakeLists.txt installs it) is built for one version of the interpreter,
# and imports numpy and pandas.
if(TARGET _ostrel)
  math(EXPR _python_next "${Python_VERSION_MINOR} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${_python_next})")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-numpy, python3-pandas")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
