# Configures the tiny tree in layers/ once per case: the clean tree must configure, and each bad
# link must stop the configure with the layer check's message naming the library and what it
# reaches. Arguments: SOURCE, BINARY, MODULE, GENERATOR, MAKE_PROGRAM, CXX.
cmake_minimum_required(VERSION 3.25)

# case|what the message must say
set(cases
  "clean|"
  "widgets_in_generator_expression|Domain library qvr_thing reaches Qt6::Widgets "
  "widgets_under_a_false_condition|Domain library qvr_thing reaches Qt6::Widgets "
  "window_in_nested_generator_expression|Domain library qvr_other reaches qvr_thing_ui "
  "widgets_into_app_core|Domain library qvr_app_core reaches Qt6::Widgets "
  "window_into_app_core|Domain library qvr_app_core reaches qvr_thing_ui "
  "domain_links_app_core|Domain library qvr_other reaches qvr_app_core "
  "widgets_through_an_imported_module|Domain library qvr_base reaches Qt6::Widgets through the edge Qt6::PrintSupport -> Qt6::Widgets "
  "widgets_through_two_imported_modules|Domain library qvr_base_interface reaches Qt6::Widgets through the edge Qt6::PrintSupport -> Qt6::Widgets "
  "domain_links_a_later_folder|Library qvr_base of folder low links qvr_other of the later folder thing "
  "interface_library_links_a_later_folder|Library qvr_base_interface of folder low links qvr_other of the later folder thing "
  "object_library_links_a_later_folder|Library qvr_base_objects of folder low links qvr_other of the later folder thing "
  "subfolder_library_links_a_later_folder|Library qvr_base_extra of folder low links qvr_other of the later folder thing "
  "window_links_a_later_folder|Library qvr_thing_ui of folder thing links qvr_app_link of the later folder app "
  "later_folder_through_a_helper|Library qvr_base of folder low links qvr_other of the later folder thing (qvr_base -> qvr_shared_header -> qvr_other)"
)

# One build folder for every case: the compiler is found once, each case only configures again.
file(REMOVE_RECURSE ${BINARY})
set(failures)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX}
            -DQVR_LAYERS_MODULE=${MODULE} -DQVR_LAYER_CASE=${name}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: the configure failed:\n${output}")
    endif()
  else()
    # The message may wrap where CMake breaks its lines.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
    string(FIND "${flat}" "${expected}" at)
    if(result EQUAL 0)
      list(APPEND failures "${name}: the configure passed")
    elseif(at EQUAL -1)
      list(APPEND failures "${name}: no '${expected}' in:\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
