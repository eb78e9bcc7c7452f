# SPDX-License-Identifier: MIT
# Warnings for the project's own code.
function(keenstack_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wold-style-cast -Wconversion)
endfunction()
