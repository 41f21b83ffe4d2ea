# Installing and packaging: `cmake --install BUILD --prefix P` puts the programs of
# TELVARA_PROGRAMS in P/bin, the module directory's data files in P/share/telvara/KVX (data/),
# their man pages in P/share/man/man1 and the guide in P/share/doc/telvara; `cpack -G DEB` in a
# build directory makes the Debian package of the same tree (scripts/package).
include(GNUInstallDirs)

install(TARGETS ${TELVARA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# telvara-cli's bash completion, and the systemd units of a periodic fleet check and backup of
# one inventory (templates whose instance is the inventory's name).
install(FILES ${CMAKE_SOURCE_DIR}/data/completion/telvara-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/data/systemd/telvara-fleet-check@.service
              ${CMAKE_SOURCE_DIR}/data/systemd/telvara-fleet-check@.timer
              ${CMAKE_SOURCE_DIR}/data/systemd/telvara-fleet-backup@.service
              ${CMAKE_SOURCE_DIR}/data/systemd/telvara-fleet-backup@.timer
        DESTINATION lib/systemd/system)

# Man pages: docs/man/<program>.md, in go-md2man's Markdown (@PROJECT_VERSION@ stands for the
# version), made into gzipped roff pages.
option(TELVARA_MAN_PAGES "Build and install the man pages (needs go-md2man)" ON)
if(TELVARA_MAN_PAGES)
  find_program(GO_MD2MAN go-md2man)
  if(NOT GO_MD2MAN)
    message(FATAL_ERROR "go-md2man is needed for the man pages (scripts/setup installs it), "
                        "or configure with -DTELVARA_MAN_PAGES=OFF")
  endif()
  find_program(GZIP gzip REQUIRED)
  set(man_pages)
  foreach(target ${TELVARA_PROGRAMS})
    get_target_property(program ${target} OUTPUT_NAME)
    if(NOT program)
      set(program ${target})
    endif()
    set(src ${CMAKE_SOURCE_DIR}/docs/man/${program}.md)
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "${program} has no man page: every installed program needs docs/man/${program}.md")
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    configure_file(${src} ${CMAKE_BINARY_DIR}/man/${program}.md @ONLY)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${GO_MD2MAN} -in ${CMAKE_BINARY_DIR}/man/${program}.md -out ${page}
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${CMAKE_BINARY_DIR}/man/${program}.md
      COMMENT "Making the man page ${program}.1")
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME telvara)
set(CPACK_PACKAGE_VENDOR "Telvara")
set(CPACK_PACKAGE_CONTACT "Telvara developers <telvara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read, edit, save and write the settings of KVX protective relays")
set(CPACK_PACKAGE_DESCRIPTION
  "Telvara is a full-screen terminal program with which protection engineers identify, read, edit,
save and write the settings of the KVX family of protective relays over a serial line, and watch
their measurements. The package holds the program, the relay simulator telvara-sim, the curve
file writer telvara-curve and telvara-config, which lays out a suite for the program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
