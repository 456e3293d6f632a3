option(EVALQ74_WERROR "Treat compiler warnings as errors" OFF)
set(EVALQ74_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")

# Every target of the project calls this once, so options stay per target.
function(evalq74_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
        $<$<BOOL:${EVALQ74_WERROR}>:-Werror>)
    if(EVALQ74_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=${EVALQ74_SANITIZE} -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=${EVALQ74_SANITIZE})
    endif()
endfunction()
