# The terminal benchmarks compare the program's start-up with a program that
# only writes one byte; that one is built plain, without sanitizers.
add_executable(one_byte_writer ${CMAKE_CURRENT_SOURCE_DIR}/one_byte_writer.cpp)
set_property(TARGET one_byte_writer PROPERTY COMPILE_OPTIONS "")
set_property(TARGET one_byte_writer PROPERTY LINK_OPTIONS "")
target_link_libraries(render_bench PRIVATE util)
target_compile_definitions(render_bench PRIVATE ONE_BYTE_WRITER="$<TARGET_FILE:one_byte_writer>")
add_dependencies(render_bench one_byte_writer velmorax)
# The first paint's yardstick: a program that writes the same bytes.
add_static_yardstick(first_paint_writer_static first_paint_writer.cpp render_bench STATIC_FIRST_PAINT_WRITER)
