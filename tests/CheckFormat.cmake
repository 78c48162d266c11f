# Fails when a C++ source under the given folders is not as clang-format, with the project's
# .clang-format, would lay it out; names each file and line that differs. Run by ctest:
#   cmake -DCLANG_FORMAT=... -DROOT=... -P CheckFormat.cmake
set(sources)
foreach(folder src tests bench fuzz)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Sources not formatted: run clang-format -i on the files named above")
endif()
