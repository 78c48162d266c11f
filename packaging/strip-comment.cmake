# Run by CPack on the staged tree, after it has stripped the program and its modules: removes the
# compiler's version string from them, as Debian's dh_strip does.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/velnora"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*velnora_statistics.so"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*velnora_printing.so")
foreach(program ${programs})
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
