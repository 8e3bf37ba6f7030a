# Numbers: the exhaustive check of number_text over every Single bit
# pattern (opt-in: minutes on all cores, so never in CI), and the oracle
# test kept out of the sanitizer run, where it takes about a minute; the
# Release run covers it.

find_package(Threads REQUIRED)
add_executable(number_display_exhaustive ${CMAKE_CURRENT_LIST_DIR}/number_display_exhaustive.cpp)
target_link_libraries(number_display_exhaustive PRIVATE test_support Threads::Threads)
add_test(NAME number_display_exhaustive COMMAND number_display_exhaustive)
set_tests_properties(number_display_exhaustive PROPERTIES LABELS opt-in TIMEOUT 14400)

# The oracle test, discovered like the others but kept out of the sanitizer run.
add_executable(number_display_oracle_test ${CMAKE_CURRENT_LIST_DIR}/number_display_oracle_test.cpp)
target_link_libraries(number_display_oracle_test PRIVATE test_support GTest::gtest_main)
gtest_discover_tests(number_display_oracle_test DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS no-sanitize)

# decimal_shortest_chars for every number it writes against shortest_chars
# (opt-in: a minute or more on all cores).
add_executable(decimal_shortest_exhaustive ${CMAKE_CURRENT_LIST_DIR}/decimal_shortest_exhaustive.cpp)
target_link_libraries(decimal_shortest_exhaustive PRIVATE test_support Threads::Threads)
add_test(NAME decimal_shortest_exhaustive COMMAND decimal_shortest_exhaustive)
set_tests_properties(decimal_shortest_exhaustive PROPERTIES LABELS opt-in TIMEOUT 3600)

# shortest_chars for every finite Single against std::to_chars (opt-in: a
# minute or more on six threads).
add_executable(shortest_single_exhaustive ${CMAKE_CURRENT_LIST_DIR}/shortest_single_exhaustive.cpp)
target_link_libraries(shortest_single_exhaustive PRIVATE test_support Threads::Threads)
add_test(NAME shortest_single_exhaustive COMMAND shortest_single_exhaustive)
set_tests_properties(shortest_single_exhaustive PROPERTIES LABELS opt-in TIMEOUT 3600)

# single_quotient and single_product for every finite Single against the
# Extended steps (opt-in: minutes on all cores).
add_executable(single_steps_exhaustive ${CMAKE_CURRENT_LIST_DIR}/single_steps_exhaustive.cpp)
target_link_libraries(single_steps_exhaustive PRIVATE test_support Threads::Threads)
add_test(NAME single_steps_exhaustive COMMAND single_steps_exhaustive)
set_tests_properties(single_steps_exhaustive PROPERTIES LABELS opt-in TIMEOUT 3600)
