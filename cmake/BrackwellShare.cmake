# What the command brings under share/: its manual page brackwell(1), written by help2man
# from the command's own help when the command is built, and its bash completion script.

set(BRACKWELL_COMPLETION ${PROJECT_SOURCE_DIR}/share/completion/brackwell.bash)
install(FILES ${BRACKWELL_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME brackwell COMPONENT Runtime)

if(CMAKE_CROSSCOMPILING)
  return()  # the manual page comes from running the command, which a cross build cannot
endif()
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(WARNING "help2man is missing, so the manual page brackwell(1) is not written; scripts/install-deps.sh installs it")
  return()
endif()
set(BRACKWELL_MAN_PAGE ${CMAKE_BINARY_DIR}/man/brackwell.1)
add_custom_command(OUTPUT ${BRACKWELL_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          ${CMAKE_COMMAND} -DBRACKWELL=$<TARGET_FILE:brackwell_cli> -DHELP2MAN=${HELP2MAN}
          -DFIXED=${PROJECT_SOURCE_DIR}/share/man/brackwell.h2m -DOUTPUT=${BRACKWELL_MAN_PAGE}
          -P ${PROJECT_SOURCE_DIR}/cmake/BrackwellManPage.cmake
  DEPENDS brackwell_cli ${PROJECT_SOURCE_DIR}/share/man/brackwell.h2m ${PROJECT_SOURCE_DIR}/cmake/BrackwellManPage.cmake
  COMMENT "Writing the manual page brackwell(1) from the command's help")
add_custom_target(man_page ALL DEPENDS ${BRACKWELL_MAN_PAGE})
install(FILES ${BRACKWELL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
