# The programs, scripts and folders that tests and benchmarks start or read,
# by name, in one file at the top of the build folder ("test-paths.txt",
# testsupport/build_paths.h reads it when a test runs). No compile line names
# where the checkout or the build folder is, so a checkout at another path
# compiles the same text and the compiler cache serves it.
#
#   vok_test_path(<name> <path>)  <path> may use generator expressions
#                                 ($<TARGET_FILE:...>); the first of a name counts.
#   vok_write_test_paths()        writes the file; called once, after every
#                                 folder is added.
function(vok_test_path name path)
  set_property(GLOBAL APPEND PROPERTY VOK_TEST_PATH_LINES "${name}=${path}")
endfunction()

function(vok_write_test_paths)
  get_property(lines GLOBAL PROPERTY VOK_TEST_PATH_LINES)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-paths.txt CONTENT "${text}\n")
endfunction()
