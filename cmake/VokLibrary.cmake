# vok_add_library: one static library per folder, with the layers it may use.
#
#   vok_add_library(<name> [FOLDER <folder>] [DEPENDS <library>...]
#                   [PRIVATE_DEPENDS <library>...] [SOURCES <file>...]
#                   [NO_UNITY])
#
# <name>           the target, e.g. vok_core.
# FOLDER           the library's folder relative to the source root; by
#                  default the folder of the calling CMakeLists.txt.
# DEPENDS          the libraries this one may include and link (its layers
#                  below). They are public: whoever uses this library may use
#                  them too.
# PRIVATE_DEPENDS  outside libraries used only inside (ICU, SQLite, ...).
# SOURCES          the sources; by default every *.cpp under the folder except
#                  tests/. A library without sources is an interface library.
# NO_UNITY         compile each source on its own, not in batches
#                  (vok_unity_sources): for a folder whose files each define
#                  the same file-local names by design.
#
# Each library sees only its own folder and the folders of the libraries it
# depends on, directly or through them, and of those only the public headers.
# The build tree holds two include views per library:
#   ${CMAKE_BINARY_DIR}/views/public/<name>/<folder>  one link per public
#       header; the library's public include folder. A header is internal when
#       its name ends in "_internal.h"; internal headers and tests/ are left
#       out, so another library that includes one fails to compile.
#   ${CMAKE_BINARY_DIR}/views/own/<name>/<folder>  a link to the whole source
#       folder, seen only by the library's own sources and its tests.
# Includes keep their "<folder>/file.h" form. An include of a library that is
# not among the dependencies fails to compile too.
#
# When tests/ holds a CMakeLists.txt and test sources, it is added too. Test
# programs link their library (and any other library their fixtures need, and
# vok_testsupport for the helpers shared between folders); they see their own
# library's internal headers and tests/. No library may depend on
# vok_testsupport.
function(vok_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "NO_UNITY" "FOLDER" "DEPENDS;PRIVATE_DEPENDS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vok_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT name STREQUAL "vok_testsupport" AND "vok_testsupport" IN_LIST ARG_DEPENDS)
    message(FATAL_ERROR "vok_add_library(${name}): vok_testsupport is for test programs only")
  endif()
  set(source_dir ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
  if(NOT IS_DIRECTORY ${source_dir})
    message(FATAL_ERROR "vok_add_library(${name}): no folder ${ARG_FOLDER}")
  endif()

  # A sub-folder with a CMakeLists.txt of its own (tests/ aside) is a library
  # of its own: its sources and headers are not this library's.
  file(GLOB_RECURSE sub_lists CONFIGURE_DEPENDS RELATIVE ${source_dir} ${source_dir}/*/CMakeLists.txt)
  set(sub_libraries)
  foreach(sub_list IN LISTS sub_lists)
    get_filename_component(sub_folder ${sub_list} DIRECTORY)
    if(NOT sub_folder MATCHES "(^|/)tests(/|$)")
      list(APPEND sub_libraries ${sub_folder})
    endif()
  endforeach()

  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "^${source_dir}/(.*/)?tests/")
    foreach(sub_folder IN LISTS sub_libraries)
      list(FILTER sources EXCLUDE REGEX "^${source_dir}/${sub_folder}/")
    endforeach()
  endif()

  # The public view: a link per public header, made afresh at each configure
  # so that a removed or renamed header leaves no stale link.
  set(view ${CMAKE_BINARY_DIR}/views/public/${name})
  file(REMOVE_RECURSE ${view})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source_dir} ${source_dir}/*.h)
  foreach(header IN LISTS headers)
    if(header MATCHES "(^|/)tests/" OR header MATCHES "_internal\\.h$")
      continue()
    endif()
    set(in_sub_library FALSE)
    foreach(sub_folder IN LISTS sub_libraries)
      string(FIND "${header}" "${sub_folder}/" at)
      if(at EQUAL 0)
        set(in_sub_library TRUE)
      endif()
    endforeach()
    if(in_sub_library)
      continue()
    endif()
    get_filename_component(link_parent ${view}/${ARG_FOLDER}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${link_parent})
    file(CREATE_LINK ${source_dir}/${header} ${view}/${ARG_FOLDER}/${header} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${view})
  set_property(GLOBAL APPEND PROPERTY VOK_PUBLIC_VIEWS ${view})

  # The own view: the whole folder, for the library's sources and tests.
  set(own_view ${CMAKE_BINARY_DIR}/views/own/${name})
  get_filename_component(link_parent ${own_view}/${ARG_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${source_dir} ${own_view}/${ARG_FOLDER} SYMBOLIC)

  if(sources)
    if(NOT ARG_NO_UNITY)
      vok_unity_sources(sources ${sources})
    endif()
    add_library(${name} STATIC ${sources})
    if(VOK_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_include_directories(${name} BEFORE PRIVATE ${own_view})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()

  file(GLOB test_sources CONFIGURE_DEPENDS ${source_dir}/tests/*.cpp)
  if(VOK_TESTS AND test_sources AND EXISTS ${source_dir}/tests/CMakeLists.txt)
    # Targets of tests/ start with the own view first among their includes.
    set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES ${own_view})
    add_subdirectory(${source_dir}/tests ${CMAKE_CURRENT_BINARY_DIR}/tests)
  endif()
endfunction()

# vok_unity_sources(<out_var> <file>...)
#
# With VOK_UNITY_BUILD, the sources in batches: each batch is one generated
# file that includes up to VOK_UNITY_BATCH_SIZE of them by their
# "<folder>/file.cpp" name, which the own view of the library resolves. The
# batches name no absolute path, so a fresh clone compiles the same text and
# ccache (with CCACHE_BASEDIR) serves it. Without VOK_UNITY_BUILD, the sources
# as given. Names that anonymous namespaces or statics of two files of one
# batch share clash in the batch: such helpers get names of their own.
function(vok_unity_sources out_var)
  set(files ${ARGN})
  if(NOT VOK_UNITY_BUILD)
    set(${out_var} ${files} PARENT_SCOPE)
    return()
  endif()
  list(SORT files)
  list(LENGTH files count)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${here}" stem)
  set(batches)
  set(text "")
  set(in_batch 0)
  set(index 0)
  foreach(file IN LISTS files)
    get_filename_component(file ${file} ABSOLUTE)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL VOK_UNITY_BATCH_SIZE)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${stem}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
      list(APPEND batches ${batch})
      math(EXPR index "${index} + 1")
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${stem}_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
    list(APPEND batches ${batch})
  endif()
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()

# vok_add_test_program(<name> <source>...): a test program of a library's
# tests/, its sources compiled in batches like the library's. Test folders
# whose files still define the same file-local names (helper classes and
# fixtures of one name in several files) use add_executable until those are
# renamed.
function(vok_add_test_program name)
  vok_unity_sources(sources ${ARGN})
  add_executable(${name} ${sources})
endfunction()
