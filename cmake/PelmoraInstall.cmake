# Installation into the usual places and the Debian package (cpack -G DEB).
include(GNUInstallDirs)
# Installing (and packaging) needs the program, not every test and benchmark of the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS pelmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/pelmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/pelmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The help topics are embedded in the program; the same pages are installed to read without it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmora/help)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelmora)

# The manual page is made from the program's own --help and --version, so it cannot go stale.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(manpage ${CMAKE_CURRENT_BINARY_DIR}/pelmora.1)
  add_custom_command(
    OUTPUT ${manpage}.gz
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
            "--name=copy data from SQLite database files into PostgreSQL"
            --output=${manpage} $<TARGET_FILE:pelmora>
    COMMAND gzip -9nf ${manpage}
    DEPENDS pelmora
    VERBATIM)
  add_custom_target(pelmora_manpage ALL DEPENDS ${manpage}.gz)
  install(FILES ${manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page is built or installed")
endif()

set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "Pelmora developers")
set(CPACK_PACKAGE_CONTACT "Pelmora developers <pelmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Copy data from SQLite database files into PostgreSQL")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY pelmora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package depends on the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Copies tables and query results from a SQLite file into PostgreSQL: it creates\n missing tables, maps columns and types, keeps rejected rows in CSV files and\n saves every transfer as a session that runs again from the window, the\n command line or a scheduled task.")
set(CPACK_GENERATOR DEB)
include(CPack)
