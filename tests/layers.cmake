# The layers' include paths: each check compiles one include with exactly
# the include path that a layer's own sources get. A layer sees its own
# headers and those of the layers below it; a header of a layer above is
# not found, so a wrong include fails to build. Labelled `layers`.

# layer, header, whether it is found
set(layer_include_checks
  platform platform/session.h found
  platform console/console.h missing
  platform app/calculations.h missing
  numbers numbers/numeric.h found
  numbers console/console.h missing
  numbers app/calculations.h missing
  console console/console.h found
  console numbers/numeric.h found
  console platform/display.h found
  console app/calculations.h missing
  app app/calculations.h found
  app console/console.h found
  app platform/session.h found
  app numbers/numeric.h found)

set(layer_check_dir ${CMAKE_CURRENT_BINARY_DIR}/layer_checks)
while(layer_include_checks)
  list(POP_FRONT layer_include_checks layer header expected)
  string(MAKE_C_IDENTIFIER "${layer}_includes_${header}" check)
  set(source ${layer_check_dir}/${check}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_test(NAME layers.${check}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
      "-I$<JOIN:$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>,;-I>" ${source}
    COMMAND_EXPAND_LISTS)
  if(expected STREQUAL "missing")
    # Not found, and for that reason alone.
    set_tests_properties(layers.${check} PROPERTIES LABELS layers
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
  else()
    set_tests_properties(layers.${check} PROPERTIES LABELS layers
      FAIL_REGULAR_EXPRESSION "error")
  endif()
endwhile()
