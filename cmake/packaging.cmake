# Installing and packaging: `cmake --install BUILD --prefix P` puts the programs of
# TELVARA_PROGRAMS in P/bin, the module directory's data files in P/share/telvara/KVX (data/),
# their man pages in P/share/man/man1 and the guide in P/share/doc/telvara; `cpack -G DEB` in a
# build directory makes the Debian package of the same tree (scripts/package).
include(GNUInstallDirs)

# The project's address: the package's maintainer, the changelog's and the copyright file's
# contact (the README gives it too).
set(TELVARA_CONTACT "Telvara maintainers <maintainers@users.noreply.c-seed-c05d5201.example>")

install(TARGETS ${TELVARA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack, cmake --install --strip) also drops the compilers' notes (.comment),
# as Debian's own packages do.
find_program(TELVARA_STRIP NAMES strip)
if(TELVARA_STRIP)
  foreach(target ${TELVARA_PROGRAMS})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${TELVARA_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()
endif()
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

# The changelog (docs/changelog, Debian's format) gzipped without a time stamp, and the copyright
# file: the project's licence (LICENSE) and those of the libraries the programs are linked to.
# The date of the changelog's newest entry is the release's date, which the man pages carry.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " TELVARA_LICENSE_TEXT " ${license_text}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/docs/changelog)
file(STRINGS ${CMAKE_SOURCE_DIR}/docs/changelog release_line REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ " LIMIT_COUNT 1)
if(NOT release_line MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "docs/changelog: its newest entry has no date line")
endif()
set(release_day ${CMAKE_MATCH_1})
set(release_year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} release_month)
if(release_month LESS 0)
  message(FATAL_ERROR "docs/changelog: the month of its newest entry's date is not one of ${months}")
endif()
math(EXPR release_month "${release_month} + 1")
string(LENGTH "${release_day}" day_digits)
if(day_digits EQUAL 1)
  set(release_day 0${release_day})
endif()
if(release_month LESS 10)
  set(release_month 0${release_month})
endif()
set(TELVARA_RELEASE_DATE ${release_year}-${release_month}-${release_day})

# Man pages: docs/man/<program>.md, in go-md2man's Markdown (@PROJECT_VERSION@ stands for the
# version, @TELVARA_RELEASE_DATE@ for the release's date), made into gzipped roff pages.
option(TELVARA_MAN_PAGES "Build and install the man pages (needs go-md2man)" ON)
if(TELVARA_MAN_PAGES)
  find_program(GO_MD2MAN go-md2man)
  if(NOT GO_MD2MAN)
    message(FATAL_ERROR "go-md2man is needed for the man pages (scripts/setup installs it), "
                        "or configure with -DTELVARA_MAN_PAGES=OFF")
  endif()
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
set(CPACK_PACKAGE_CONTACT "${TELVARA_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read, edit, save and write the settings of KVX protective relays")
# The extended description: lines of at most 80 characters; CPack strips the blanks off the
# last line, so it is not one of the indented list.
set(CPACK_PACKAGE_DESCRIPTION
  "Telvara is a full-screen terminal program with which protection engineers
identify, read, edit, save and write the settings of the KVX family of
protective relays over a serial line or a serial device server, and watch
their measurements. The package holds five programs:
 telvara        the full-screen program itself;
 telvara-cli    the relay from a shell: identify, read, show, import, diff,
                write, monitor, records and fleets of relays;
 telvara-config lays out a suite for the program, shows and changes its
                configuration and brings its data files up to date;
 telvara-curve  writes, shows and plots the curve files of the curve transfer;
 telvara-sim    plays a relay on a pseudo-terminal, to try it all without one.
Each has its man page; the guide is /usr/share/doc/telvara/guide.md.")
# Printed pages go to the system's spooler (lp) unless the suite names another place.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client | lpr")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
