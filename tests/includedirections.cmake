# cmake -DSOURCE=<project folder> -P includedirections.cmake
# Every include points down (docs/architecture.md): the adapters, the rules below them, the
# controls and the task engine name no header of a feature, a window or a command line; the
# features' libraries (the guide among them) name no header of the main window's folder; the schedule
# dialogs and the remote scheduler name none of each other's, and the list both show (recordings/)
# names neither. Headers are included by their file name alone, so a name is looked up in the
# folders it may not come from. A folder written "folder/." stands for its own files, not those of
# its subfolders (scheduling/. is the schedule dialogs, without the rules of scheduling/core).
cmake_minimum_required(VERSION 3.22)
function(headers_of out)
  set(_names)
  foreach(_folder IN LISTS ARGN)
    if(_folder MATCHES "/\\.$")
      file(GLOB _files LIST_DIRECTORIES false "${SOURCE}/${_folder}/*.h")
    else()
      file(GLOB_RECURSE _files LIST_DIRECTORIES false "${SOURCE}/${_folder}/*.h")
    endif()
    foreach(_file IN LISTS _files)
      get_filename_component(_name "${_file}" NAME)
      list(APPEND _names "${_name}")
    endforeach()
  endforeach()
  set(${out} "${_names}" PARENT_SCOPE)
endfunction()

set(_faults)
function(check_folders lower_folders upper_folders)
  headers_of(_lower ${lower_folders})
  headers_of(_upper ${upper_folders})
  string(REPLACE ";" ", " _upper_text "${upper_folders}")
  foreach(_folder IN LISTS lower_folders)
    file(GLOB_RECURSE _files LIST_DIRECTORIES false "${SOURCE}/${_folder}/*.h" "${SOURCE}/${_folder}/*.cpp")
    foreach(_file IN LISTS _files)
      file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
      foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" _name "${_line}")
        get_filename_component(_name "${_name}" NAME)
        # A header of the same name below wins: the compiler finds that one.
        if(_name IN_LIST _upper AND NOT _name IN_LIST _lower)
          file(RELATIVE_PATH _where "${SOURCE}" "${_file}")
          list(APPEND _faults "${_where} includes ${_name} of ${_upper_text}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(_faults "${_faults}" PARENT_SCOPE)
endfunction()

check_folders("platform;core;controls;tasks;artwork" "app;scheduling;recordings;library;remote;recorder;guide;cli")
check_folders("library;scheduling;recordings;remote;guide" "app")
check_folders("scheduling" "remote")
check_folders("remote" "scheduling/.")
check_folders("recordings" "scheduling/.;remote")

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "includes that point up:\n  ${_text}")
endif()
message(STATUS "every include points down")
