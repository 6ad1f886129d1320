# Dependencies point down only: a domain library (no windows) must not reach, directly or
# through what it links, a window library, the program's own libraries or Qt Widgets.

# Window libraries by their suffix, and the program that wires them.
set(QVR_WINDOW_LIBRARY "^(qvr_.*_(ui|windows|widgets)|qvr_application)$")
set(QVR_DOMAIN_FORBIDDEN "^(qvr_.*_(ui|windows|widgets)|qvr_application|qvr_app_.*|Qt6?::Widgets)$")
# The program's own libraries without windows (qvr_app_core and its kin) may link each other.
set(QVR_PROGRAM_CORE_FORBIDDEN "^(qvr_.*_(ui|windows|widgets)|qvr_application|Qt6?::Widgets)$")

# Walks everything `root` links, breadth first, and stops the configure at the first forbidden
# target, naming the edge and the chain that led to it.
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
    set(links)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(passed_on ${target} INTERFACE_LINK_LIBRARIES)
    if(passed_on)
      list(APPEND links ${passed_on})
    endif()
    foreach(item IN LISTS links)
      # A generator expression ($<LINK_ONLY:...>, $<$<BOOL:..>:...>, nested) may link under some
      # condition: every name inside it counts, whatever the condition.
      if(item MATCHES "\\$<")
        string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${item}")
      else()
        set(names "${item}")
      endif()
      foreach(link IN LISTS names)
        if(link MATCHES "${forbidden}")
          message(FATAL_ERROR "Domain library ${root} reaches ${link} through the edge "
                              "${target} -> ${link} (${chain_${target}} -> ${link}).")
        endif()
        if(NOT TARGET ${link} OR link IN_LIST seen)
          continue()
        endif()
        get_target_property(imported ${link} IMPORTED)
        if(imported)
          continue()
        endif()
        list(APPEND seen ${link})
        list(APPEND queue ${link})
        set(chain_${link} "${chain_${target}} -> ${link}")
      endforeach()
    endforeach()
  endwhile()
endfunction()

# Every library defined in the given folders, except the windows' own (*_ui, *_windows,
# *_widgets) and the program (qvr_application), is a domain library.
function(qvr_check_domain_folders)
  foreach(folder IN LISTS ARGN)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "LIBRARY$" AND NOT target MATCHES "${QVR_WINDOW_LIBRARY}")
        qvr_check_domain_library(${target})
      endif()
    endforeach()
  endforeach()
endfunction()
