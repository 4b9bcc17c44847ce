# Writes the names of the functions that the module's host library defines, as a list of C string
# literals: the host backend's way to tell module code from board code in one executable.
# Arguments: NM, ARCHIVE, OUTPUT.
execute_process(COMMAND ${NM} --defined-only --format=posix ${ARCHIVE}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
# Names starting with "__" are the compiler's helpers (__x86.get_pc_thunk.*), not module code.
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) [TtWw] ")
        set(name ${CMAKE_MATCH_1})
        if(NOT name MATCHES "^__")
            list(APPEND names "\"${name}\",")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names "\n" text)
file(WRITE ${OUTPUT} "${text}\n")
