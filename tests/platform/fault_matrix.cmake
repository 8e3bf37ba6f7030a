# The fault matrix: the real program under faults, at a terminal and under
# job-control shells. Labelled, so that `ctest -L fault` runs it alone.

add_executable(fault_matrix_test ${CMAKE_CURRENT_LIST_DIR}/fault_matrix_test.cpp)
target_link_libraries(fault_matrix_test PRIVATE test_support GTest::gtest_main)
gtest_discover_tests(fault_matrix_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS fault)
