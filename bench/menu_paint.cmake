# The menu paint benchmark runs the real program in a pseudo-terminal and
# reads it back through the tests' terminal emulator.
if(TARGET test_support)
  target_link_libraries(menu_paint_bench PRIVATE test_support)
  add_dependencies(menu_paint_bench velmorax)
else()
  set_target_properties(menu_paint_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
