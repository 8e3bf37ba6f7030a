# The start-to-exit benchmark's yardstick: the one-byte program linked
# statically, as the program itself is, and built plain.
add_executable(one_byte_writer_static ${CMAKE_CURRENT_SOURCE_DIR}/one_byte_writer.cpp)
set_property(TARGET one_byte_writer_static PROPERTY COMPILE_OPTIONS "")
set_property(TARGET one_byte_writer_static PROPERTY LINK_OPTIONS -static)
set_property(TARGET one_byte_writer_static PROPERTY POSITION_INDEPENDENT_CODE OFF)
target_compile_definitions(start_exit_bench PRIVATE
  STATIC_ONE_BYTE_WRITER="$<TARGET_FILE:one_byte_writer_static>")
add_dependencies(start_exit_bench one_byte_writer_static velmorax)
