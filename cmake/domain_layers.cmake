# Dependencies point down only:
# - a domain library (no windows) must not reach, directly or through what it links, a window
#   library, the program's own libraries or Qt Widgets (an imported Qt module may carry it);
# - a library of one folder links only libraries of its own folder and of the folders before it.

include(${CMAKE_CURRENT_LIST_DIR}/folder_targets.cmake)

# Window libraries by their suffix, and the program that wires them.
set(QVR_WINDOW_LIBRARY "^(qvr_.*_(ui|windows|widgets)|qvr_application)$")
set(QVR_DOMAIN_FORBIDDEN "^(qvr_.*_(ui|windows|widgets)|qvr_application|qvr_app_.*|Qt6?::Widgets)$")
# The program's own libraries without windows (qvr_app_core and its kin) may link each other.
set(QVR_PROGRAM_CORE_FORBIDDEN "^(qvr_.*_(ui|windows|widgets)|qvr_application|Qt6?::Widgets)$")

# Sets `out` to the names that `target` links, for itself and for those that link it. A generator
# expression ($<LINK_ONLY:...>, $<$<BOOL:..>:...>, nested) may link under some condition: every
# name inside it counts, whatever the condition. Names that are no target are left in; callers
# skip them.
function(qvr_linked_names out target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  set(links)
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} LINK_LIBRARIES)
    if(own)
      list(APPEND links ${own})
    endif()
  endif()
  get_target_property(passed_on ${target} INTERFACE_LINK_LIBRARIES)
  if(passed_on)
    list(APPEND links ${passed_on})
  endif()
  set(names)
  foreach(item IN LISTS links)
    if(item MATCHES "\\$<")
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" inside "${item}")
      list(APPEND names ${inside})
    else()
      list(APPEND names "${item}")
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Walks everything `root` links, breadth first, imported targets included (Qt6::PrintSupport
# carries Qt6::Widgets), and stops the configure at the first forbidden target, naming the edge
# and the chain that led to it.
function(qvr_check_domain_library root)
  set(forbidden "${QVR_DOMAIN_FORBIDDEN}")
  if(root MATCHES "^qvr_app_")
    set(forbidden "${QVR_PROGRAM_CORE_FORBIDDEN}")
  endif()
  set(queue ${root})
  set(seen ${root})
  set(chain_${root} ${root})
  while(queue)
    list(POP_FRONT queue target)
    qvr_linked_names(names ${target})
    foreach(link IN LISTS names)
      if(link MATCHES "${forbidden}")
        message(FATAL_ERROR "Domain library ${root} reaches ${link} through the edge "
                            "${target} -> ${link} (${chain_${target}} -> ${link}).")
      endif()
      if(NOT TARGET ${link} OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND queue ${link})
      set(chain_${link} "${chain_${target}} -> ${link}")
    endforeach()
  endwhile()
endfunction()

# Stops the configure when `root`, a library of folder number `rank`, links a library of a later
# folder, directly or through targets that belong to no folder (helpers of the build). Reads the
# caller's qvr_folder_of_<target> and qvr_folder_names.
function(qvr_check_folder_order root rank)
  set(queue ${root})
  set(seen ${root})
  set(chain_${root} ${root})
  while(queue)
    list(POP_FRONT queue target)
    qvr_linked_names(names ${target})
    foreach(link IN LISTS names)
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      set(chain_${link} "${chain_${target}} -> ${link}")
      if(DEFINED qvr_folder_of_${link})
        # A library of a folder answers for its own links.
        if(${qvr_folder_of_${link}} GREATER ${rank})
          list(GET qvr_folder_names ${rank} folder)
          list(GET qvr_folder_names ${qvr_folder_of_${link}} later)
          message(FATAL_ERROR "Library ${root} of folder ${folder} links ${link} of the later "
                              "folder ${later} (${chain_${link}}).")
        endif()
      else()
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
endfunction()

# The folders given, lowest layer first: every library defined in them, the windows' own too,
# links down only; every one except the windows' (*_ui, *_windows, *_widgets) and the program
# (qvr_application) is a domain library. A target belongs to the folder whose CMakeLists.txt
# (or one below it) defines it; targets defined elsewhere and imported ones belong to none.
function(qvr_check_domain_folders)
  set(qvr_folder_names ${ARGN})
  set(libraries)
  set(rank 0)
  foreach(folder IN LISTS ARGN)
    qvr_folder_targets_of_kind(targets "LIBRARY$" ${folder})
    foreach(target IN LISTS targets)
      set(qvr_folder_of_${target} ${rank})
    endforeach()
    list(APPEND libraries ${targets})
    math(EXPR rank "${rank} + 1")
  endforeach()
  foreach(target IN LISTS libraries)
    if(NOT target MATCHES "${QVR_WINDOW_LIBRARY}")
      qvr_check_domain_library(${target})
    endif()
    qvr_check_folder_order(${target} ${qvr_folder_of_${target}})
  endforeach()
endfunction()
