# The terminal benchmarks compare the program's start-up with a program that
# only writes one byte; that one is built plain, without sanitizers.
add_executable(one_byte_writer ${CMAKE_CURRENT_SOURCE_DIR}/one_byte_writer.cpp)
set_property(TARGET one_byte_writer PROPERTY COMPILE_OPTIONS "")
set_property(TARGET one_byte_writer PROPERTY LINK_OPTIONS "")
target_link_libraries(render_bench PRIVATE util)
target_compile_definitions(render_bench PRIVATE ONE_BYTE_WRITER="$<TARGET_FILE:one_byte_writer>")
add_dependencies(render_bench one_byte_writer velmorax)
# The first paint's yardstick: a program that writes the same bytes, linked
# statically and built plain.
add_executable(first_paint_writer_static ${CMAKE_CURRENT_SOURCE_DIR}/first_paint_writer.cpp)
set_property(TARGET first_paint_writer_static PROPERTY COMPILE_OPTIONS "")
set_property(TARGET first_paint_writer_static PROPERTY LINK_OPTIONS -static)
set_property(TARGET first_paint_writer_static PROPERTY POSITION_INDEPENDENT_CODE OFF)
target_compile_definitions(render_bench PRIVATE
  STATIC_FIRST_PAINT_WRITER="$<TARGET_FILE:first_paint_writer_static>")
add_dependencies(render_bench first_paint_writer_static)
