# Run by CPack after it made the Debian package (CPACK_POST_BUILD_SCRIPTS):
# writes the package's Installed-Size as dpkg-gencontrol counts it. CPack
# counts each file by the bytes it leads to, so the service programs' links
# would count as six more copies of the program; here each regular file
# counts its bytes rounded up to KiB, each link and every other entry (a
# folder) 1 KiB, and a file with several names once. The package's other
# members stay as CPack wrote them.
cmake_minimum_required(VERSION 3.19)

function(vok_fail message)
  message(FATAL_ERROR "installed-size.cmake: ${message}")
endfunction()

function(vok_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    vok_fail("${command} failed: ${error}")
  endif()
endfunction()

# The header of an ar member, as dpkg-deb writes it: a name of 16, a date of
# 12, owner and group of 6, mode of 8 and size of 10 characters.
function(vok_ar_header file name mtime size)
  set(fields "")
  foreach(field IN ITEMS "${name}|16" "${mtime}|12" "0|6" "0|6" "100644|8" "${size}|10")
    string(REGEX MATCH "^(.*)\\|([0-9]+)$" matched "${field}")
    set(text "${CMAKE_MATCH_1}")
    string(LENGTH "${text}" length)
    if(length GREATER CMAKE_MATCH_2)
      vok_fail("the ar field \"${text}\" is longer than ${CMAKE_MATCH_2} characters")
    endif()
    math(EXPR blanks "${CMAKE_MATCH_2} - ${length}")
    string(REPEAT " " ${blanks} padding)
    string(APPEND fields "${text}${padding}")
  endforeach()
  file(WRITE "${file}" "${fields}`\n")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(work "${package}.size")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/members" "${work}/control")

  # The members, in their order; debian-binary first, then the control and
  # the data archives.
  execute_process(COMMAND ar t "${package}" OUTPUT_VARIABLE members RESULT_VARIABLE result)
  string(REGEX REPLACE "/?\n$" "" members "${members}")
  string(REGEX REPLACE "/?\n" ";" members "${members}")
  list(LENGTH members count)
  if(NOT result EQUAL 0 OR NOT count EQUAL 3)
    vok_fail("${package} is no Debian package of three members (${members})")
  endif()
  list(GET members 0 binary)
  list(GET members 1 control)
  list(GET members 2 data)
  if(NOT binary STREQUAL "debian-binary" OR NOT control MATCHES "^control\\.tar" OR NOT data MATCHES "^data\\.tar")
    vok_fail("${package} holds ${members}, not debian-binary, control.tar and data.tar")
  endif()
  vok_run(ar x "${package}" WORKING_DIRECTORY "${work}/members")

  # The installed size of what the data archive holds, in KiB.
  execute_process(COMMAND tar --numeric-owner -tvf "${work}/members/${data}" OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    vok_fail("the data archive of ${package} cannot be listed")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" entries "${listing}")
  set(size 0)
  foreach(entry IN LISTS entries)
    if(entry STREQUAL "")
      continue()
    elseif(entry MATCHES "^-[^ ]* +[^ ]+ +([0-9]+) ")
      math(EXPR size "${size} + (${CMAKE_MATCH_1} + 1023) / 1024")
    elseif(entry MATCHES "^h")
      # Another name of a file counted already.
    else()
      math(EXPR size "${size} + 1")
    endif()
  endforeach()

  # The control archive with that size; its other files as they were.
  vok_run(tar -xf "${work}/members/${control}" -C "${work}/control")
  file(READ "${work}/control/control" fields)
  if(NOT fields MATCHES "\nInstalled-Size: [0-9]+\n")
    vok_fail("the control file of ${package} has no Installed-Size")
  endif()
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" fields "${fields}")
  file(WRITE "${work}/control/control" "${fields}")
  file(REMOVE "${work}/members/${control}")
  set(compression "")
  if(control MATCHES "\\.gz$")
    set(compression --gzip)
  elseif(control MATCHES "\\.xz$")
    set(compression --xz)
  elseif(control MATCHES "\\.zst$")
    set(compression --zstd)
  endif()
  file(GLOB files LIST_DIRECTORIES false RELATIVE "${work}/control" "${work}/control/*")
  list(SORT files)
  list(TRANSFORM files PREPEND "./")
  vok_run(tar ${compression} --create --format=gnu --owner=root:0 --group=root:0 "--file=${work}/members/${control}"
          -C "${work}/control" ${files})

  # The package again: the ar signature, then each member after its header,
  # padded to an even size.
  string(TIMESTAMP now "%s" UTC)
  file(WRITE "${work}/signature" "!<arch>\n")
  file(WRITE "${work}/pad" "\n")
  set(parts "${work}/signature")
  foreach(member IN ITEMS ${binary} ${control} ${data})
    file(SIZE "${work}/members/${member}" bytes)
    vok_ar_header("${work}/${member}.header" "${member}" "${now}" "${bytes}")
    list(APPEND parts "${work}/${member}.header" "${work}/members/${member}")
    math(EXPR odd "${bytes} % 2")
    if(odd)
      list(APPEND parts "${work}/pad")
    endif()
  endforeach()
  vok_run(cat ${parts} OUTPUT_FILE "${package}.new")
  file(RENAME "${package}.new" "${package}")
  file(REMOVE_RECURSE "${work}")
  message(STATUS "Installed-Size of ${package}: ${size} KiB")
endforeach()
