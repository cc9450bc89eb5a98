# `cmake --install build/<preset> [--prefix DIR]` and the Debian package: the two executables in
# bin/, the assets in share/games/brickyard (beside bin/, where the executables look for them; not
# share/brickyard, which under ~/.local is the player's data directory), and a desktop entry with
# its icon so the game shows in the desktop's menu.
include(GNUInstallDirs)
set(BRICKYARD_INSTALL_ASSETS ${CMAKE_INSTALL_DATAROOTDIR}/games/brickyard)
foreach(exe brickyard brickyard-edit)
  if(TARGET ${exe})
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${BRICKYARD_INSTALL_ASSETS})
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/brickyard.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# The entry names the executable by its full path: a desktop session need not have ~/.local/bin on
# its PATH. The prefix is only known at install time (--prefix), so the file is written then.
install(CODE "
  set(brickyard_exec \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brickyard\")
  configure_file(\"${PROJECT_SOURCE_DIR}/app/desktop/brickyard.desktop.in\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications/brickyard.desktop\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications/brickyard.desktop\")
")

# Debian package (`./play --deb`, or `cpack -G DEB` in the build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brickyard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Casual 3D arena game of coloured bricks and rising landmarks")
set(CPACK_PACKAGE_DESCRIPTION "Run over a field of coloured bricks, carry the ones of your colour home and raise a landmark block by block before up to three computer opponents do.")
set(CPACK_PACKAGE_CONTACT "Brickyard developers <brickyard@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Library dependencies come from the executables (dpkg-shlibdeps); the font and the OpenGL drivers
# are loaded at run time and named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri, libegl-mesa0")
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
