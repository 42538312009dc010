# tarvo_install_program(<target> DESCRIPTION <one line> [HELP_OPTION <option>])
#
# Installs a command-line program with the programs' package and, where
# Debian's help2man is present, its man page in share/man/man1, made at build
# time from the program's own --help and --version so that the two never
# disagree. HELP_OPTION names the option that prints all of the help, when
# --help shows only the commands.
find_program(HELP2MAN help2man)

function(tarvo_install_program target)
    cmake_parse_arguments(ARG "" "DESCRIPTION;HELP_OPTION" "" ${ARGN})
    if(NOT ARG_HELP_OPTION)
        set(ARG_HELP_OPTION --help)
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    if(NOT HELP2MAN OR CMAKE_CROSSCOMPILING)
        return()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${HELP2MAN} --no-info --section=1 --help-option=${ARG_HELP_OPTION} --name=${ARG_DESCRIPTION} --output=${page} $<TARGET_FILE:${target}>
        DEPENDS ${target}
        COMMENT "Writing the man page of ${target}"
        VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endfunction()
