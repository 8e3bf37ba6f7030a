# Numbers: the exhaustive check of number_text over every Single bit
# pattern (opt-in: minutes on all cores, so never in CI), and the oracle
# test kept out of the sanitizer run, where it takes about a minute; the
# Release run covers it.

find_package(Threads REQUIRED)
add_executable(number_display_exhaustive ${CMAKE_CURRENT_SOURCE_DIR}/number_display_exhaustive.cpp)
target_link_libraries(number_display_exhaustive PRIVATE test_support Threads::Threads)
add_test(NAME number_display_exhaustive COMMAND number_display_exhaustive)
set_tests_properties(number_display_exhaustive PROPERTIES LABELS opt-in TIMEOUT 14400)

# The oracle's test names are only known once gtest discovery has run, so
# the label is set from a file that ctest reads after the discovered tests;
# discovery leaves their names in number_display_oracle_test_TESTS.
set(numbers_labels_file ${CMAKE_CURRENT_BINARY_DIR}/numbers_labels.cmake)
file(WRITE ${numbers_labels_file} [=[
foreach(name IN LISTS number_display_oracle_test_TESTS)
  set_tests_properties(${name} PROPERTIES LABELS no-sanitize)
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${numbers_labels_file})
