# The installed layout and the Debian package (make package, CPack's DEB
# generator). The programs go to bin; the module and the shared libraries
# they and it need go to a private folder of the package, lib/<multiarch>/orvex,
# found through $ORIGIN-relative run paths, so the installed tree and one
# extracted anywhere else work alike. ORVEX_INSTALL_LIBDIR and
# ORVEX_INSTALL_BIN_TO_LIBDIR are set in the top-level CMakeLists (the host
# program is compiled with the second).

include(GNUInstallDirs)

set(ORVEX_PACKAGE_NAME orvex)
set(ORVEX_VERSION 1.0.0)
set(ORVEX_MAINTAINER "ORVEX developers <orvex@example.org>")
set(ORVEX_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORVEX_PACKAGE_NAME})

set(_programs orvex-host orvex-estoque orvex-hostdb)
set(_libraries orvex_platform orvex_db)
foreach(t IN LISTS _programs)
  set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN/${ORVEX_INSTALL_BIN_TO_LIBDIR}")
endforeach()
foreach(t IN LISTS _libraries ITEMS RProdutoEstoque)
  set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()

install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Shared objects are not programs: no executable bit (Debian policy 8.1).
install(TARGETS ${_libraries} RProdutoEstoque
        LIBRARY DESTINATION ${ORVEX_INSTALL_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Manual pages: whichever man/*.1 there are, compressed as Debian wants them.
file(GLOB _manpages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(_gzipped)
foreach(page IN LISTS _manpages)
  get_filename_component(_name ${page} NAME)
  set(_gz ${PROJECT_BINARY_DIR}/man/${_name}.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${_gz}
    DEPENDS ${page} VERBATIM)
  list(APPEND _gzipped ${_gz})
endforeach()
if(_gzipped)
  add_custom_target(orvex_manpages ALL DEPENDS ${_gzipped})
  install(FILES ${_gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Documentation: README, the copyright file and the package's change log
# (a native package's, compressed as policy 12.7 wants).
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(_docs)
foreach(doc ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/packaging/changelog)
  get_filename_component(_name ${doc} NAME)
  set(_gz ${PROJECT_BINARY_DIR}/packaging/${_name}.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND gzip -9 -n -c ${doc} > ${_gz}
    DEPENDS ${doc} VERBATIM)
  list(APPEND _docs ${_gz})
endforeach()
add_custom_target(orvex_docs ALL DEPENDS ${_docs})
install(FILES ${_docs} ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${ORVEX_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVEX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ORVEX_VERSION})
set(CPACK_PACKAGE_VENDOR "ORVEX")
set(CPACK_PACKAGE_CONTACT ${ORVEX_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock report of the meat plant ERP, its host and tools")
# The extended description (CPack puts the summary above it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The product stock report (labels in stock by print date) of the plant ERP
suite as a loadable module, libRProdutoEstoque.so, with the programs around it:
orvex-host, the host that loads the module and opens the report window;
orvex-estoque, the same report without a window, to PDF, workbook or CSV;
orvex-hostdb, which creates a host database (a folder of SQLite files or a
PostgreSQL database) and runs statements on it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVEX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Qt 6, libxlsxwriter, libpq, SQLite, HarfBuzz, zlib, libcrypt, OpenSSL: from
# the binaries' own needs; the module's and libraries' private folder is ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${ORVEX_INSTALL_LIBDIR})
# What no binary names: the reports' font (metric-compatible with Arial),
# and Qt's Portuguese and Spanish texts of its own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
