option(EVALQ74_WERROR "Treat compiler warnings as errors" OFF)
set(EVALQ74_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(EVALQ74_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

# Every target of the project calls this once, so options stay per target.
function(evalq74_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
        $<$<BOOL:${EVALQ74_WERROR}>:-Werror>)
    if(EVALQ74_SANITIZE)
        # No recovery: a sanitizer report ends the program, so the test that caused it fails.
        target_compile_options(${target} PRIVATE -fsanitize=${EVALQ74_SANITIZE} -fno-omit-frame-pointer
            -fno-sanitize-recover=all)
        target_link_options(${target} PRIVATE -fsanitize=${EVALQ74_SANITIZE} -fno-sanitize-recover=all)
    endif()
    if(EVALQ74_FUZZ)
        # Coverage feedback for libFuzzer from all project code, not only the fuzz entry points.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()
