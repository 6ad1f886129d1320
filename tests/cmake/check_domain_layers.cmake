# Configures the tiny tree in layers/ once per case: the clean tree must configure, and each bad
# link must stop the configure with the layer check's message naming the library and what it
# reaches. Arguments: SOURCE, BINARY, MODULE, GENERATOR, MAKE_PROGRAM, CXX.
cmake_minimum_required(VERSION 3.25)

# case|library checked|what it reaches
set(cases
  "clean||"
  "widgets_in_generator_expression|qvr_thing|Qt6::Widgets"
  "widgets_under_a_false_condition|qvr_thing|Qt6::Widgets"
  "window_in_nested_generator_expression|qvr_other|qvr_thing_ui"
  "widgets_into_app_core|qvr_app_core|Qt6::Widgets"
  "window_into_app_core|qvr_app_core|qvr_thing_ui"
  "domain_links_app_core|qvr_other|qvr_app_core"
)

set(failures)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 root)
  list(GET fields 2 reached)
  set(dir ${BINARY}/${name})
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${dir} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX}
            -DQVR_LAYERS_MODULE=${MODULE} -DQVR_LAYER_CASE=${name}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(root STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: the configure failed:\n${output}")
    endif()
  else()
    string(FIND "${output}" "Domain library ${root} reaches ${reached} " at)
    if(result EQUAL 0)
      list(APPEND failures "${name}: the configure passed")
    elseif(at EQUAL -1)
      list(APPEND failures "${name}: no 'Domain library ${root} reaches ${reached}' in:\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
