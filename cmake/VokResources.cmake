# vok_add_resources: compiles a resource script (.rc) into a .res file with
# the mingw-w64 resource compiler and embeds the file's bytes in a target.
#
#   vok_add_resources(<target> <function> <script.rc>
#                     [INCLUDE_DIRS <dir>...] [DEPENDS <file>...])
#
# <target>      the library or program that holds the resources.
# <function>    the name of the function the embedded source defines:
#               `HMODULE <function>();` answers the resource module made of
#               the bytes (platform::ResourceModuleFromBytes, platform/ui);
#               declare it where it is called. The target must link
#               vok_platform_ui.
# <script.rc>   the script, relative to the calling folder or absolute. It is
#               preprocessed with the C preprocessor (RC_INVOKED defined), so
#               it may #include headers of constants (see
#               platform/ui/resource_styles.rh).
# INCLUDE_DIRS  folders the script's #include lines are looked up in; the
#               script's own folder and platform/ui come first.
# DEPENDS       further files whose change rebuilds the .res (the headers
#               the script includes).
find_program(VOK_WINDRES NAMES x86_64-w64-mingw32-windres windres)
find_program(VOK_RC_PREPROCESSOR NAMES cpp)
set(VOK_RESOURCE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VokEmbedResources.cmake)

function(vok_add_resources target function script)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "INCLUDE_DIRS;DEPENDS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vok_add_resources(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT VOK_WINDRES OR NOT VOK_RC_PREPROCESSOR)
    message(FATAL_ERROR "vok_add_resources(${target}): the resource compiler x86_64-w64-mingw32-windres "
                        "(package binutils-mingw-w64-x86-64, scripts/setup) or cpp is missing")
  endif()
  get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(script_dir ${script} DIRECTORY)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(res ${out_dir}/${function}.res)
  set(source ${out_dir}/${function}.cpp)
  set(includes -I ${script_dir} -I ${PROJECT_SOURCE_DIR}/platform/ui)
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND includes -I ${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${VOK_WINDRES} --preprocessor=${VOK_RC_PREPROCESSOR} --preprocessor-arg=-xc
            --preprocessor-arg=-DRC_INVOKED ${includes} -O res -i ${script} -o ${res}
    DEPENDS ${script} ${ARG_DEPENDS} ${PROJECT_SOURCE_DIR}/platform/ui/resource_styles.rh
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${res} -DOUTPUT=${source} -DFUNCTION=${function} -P
            ${VOK_RESOURCE_EMBED_SCRIPT}
    DEPENDS ${res} ${VOK_RESOURCE_EMBED_SCRIPT}
    COMMENT "Embedding resources ${function}"
    VERBATIM)
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${source})
endfunction()
