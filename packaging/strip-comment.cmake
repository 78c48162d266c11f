# Run by CPack on the staged tree, after it has stripped the program: removes the compiler's
# version string, as Debian's dh_strip does.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/velnora")
foreach(program ${programs})
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
