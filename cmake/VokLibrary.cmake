# vok_add_library: one static library per folder, with the layers it may use.
#
#   vok_add_library(<name> [FOLDER <folder>] [DEPENDS <library>...]
#                   [PRIVATE_DEPENDS <library>...] [SOURCES <file>...])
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
#
# Each library sees only its own folder and the folders of the libraries it
# depends on, directly or through them. The build tree holds one include view
# per library, ${CMAKE_BINARY_DIR}/include/<name>/<folder>, a link to the
# source folder, so includes keep their "<folder>/file.h" form; the view is
# the library's public include folder. An include of a library that is not
# among the dependencies fails to compile.
#
# When tests/ holds a CMakeLists.txt and test sources, it is added too. Test
# programs link their library (and any other library their fixtures need).
function(vok_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FOLDER" "DEPENDS;PRIVATE_DEPENDS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vok_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(source_dir ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
  if(NOT IS_DIRECTORY ${source_dir})
    message(FATAL_ERROR "vok_add_library(${name}): no folder ${ARG_FOLDER}")
  endif()

  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "^${source_dir}/(.*/)?tests/")
  endif()

  # The include view: <view>/<folder> links to the source folder.
  set(view ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(link_parent ${view}/${ARG_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${source_dir} ${view}/${ARG_FOLDER} SYMBOLIC)

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()

  file(GLOB test_sources CONFIGURE_DEPENDS ${source_dir}/tests/*.cpp)
  if(test_sources AND EXISTS ${source_dir}/tests/CMakeLists.txt)
    add_subdirectory(${source_dir}/tests ${CMAKE_CURRENT_BINARY_DIR}/tests)
  endif()
endfunction()
