# The shell completion, driven by each shell as it drives it; a shell that
# is not installed is skipped. bash-alone is bash without bash-completion.
foreach(shell bash bash-alone zsh fish)
  add_test(NAME shell_completion.${shell}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell_completion_test.sh ${shell} ${CMAKE_SOURCE_DIR}/completion)
  set_tests_properties(shell_completion.${shell} PROPERTIES SKIP_RETURN_CODE 77 LABELS completion)
endforeach()
