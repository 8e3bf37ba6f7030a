# The start-to-exit benchmark's yardstick: the one-byte program.
add_static_yardstick(one_byte_writer_static one_byte_writer.cpp start_exit_bench STATIC_ONE_BYTE_WRITER)
add_dependencies(start_exit_bench velmorax)
