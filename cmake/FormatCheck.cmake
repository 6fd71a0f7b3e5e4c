# cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<tree> -P FormatCheck.cmake
# Lists every C++ file of the tree the formatter would change, and fails if any.
set(folders app bench cli connection dialogs jobs lang model packaging tests tools)
set(files)
foreach(folder ${folders})
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND files ${found})
endforeach()
list(FILTER files EXCLUDE REGEX "/tests/fuzz/corpus/")
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${errors}")
  list(REMOVE_DUPLICATES lines)
  string(REPLACE ";" "\n" lines "${lines}")
  message(FATAL_ERROR "Files that do not keep the style of .clang-format (run clang-format -i on them):\n${lines}")
endif()
message(STATUS "${count} files keep the style of .clang-format")
