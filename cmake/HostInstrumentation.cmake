# Instrumented host builds: every host program and the module's host build, never the IA-32
# image (cmake/ModuleImage.cmake compiles it with its own flags).
#
#   BOARDINIT_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer (preset `sanitized`).
#                       Any report ends the program, so a test with a report fails. Targets that
#                       need more (a fuzzer: -fsanitize=fuzzer,${BOARDINIT_SANITIZERS}) add it on
#                       their own target; the flags below are on everything already.
#   BOARDINIT_UNDEFINED_ONLY
#                       with BOARDINIT_SANITIZE: UBSan without ASan (preset `fuzz-emulator`). ASan's
#                       allocator serves every allocation the emulator makes, and its shadow
#                       checks every load and store of the hooks the emulator calls at each guest
#                       access, which costs the differential fuzz target most of its time; the host
#                       side of that target runs under ASan in the scenario target, with the same
#                       decoder.
#   BOARDINIT_COVERAGE  clang source-based coverage (preset `coverage`, ./run.sh coverage).
option(BOARDINIT_SANITIZE "Build the host programs with ASan and UBSan (clang)" OFF)
option(BOARDINIT_UNDEFINED_ONLY "With BOARDINIT_SANITIZE, UBSan alone" OFF)
option(BOARDINIT_COVERAGE "Build the host programs with source-based coverage (clang)" OFF)

if((BOARDINIT_SANITIZE OR BOARDINIT_COVERAGE) AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the sanitized and coverage builds need clang (see CMakePresets.json)")
endif()
if(BOARDINIT_SANITIZE AND BOARDINIT_COVERAGE)
    message(FATAL_ERROR "build the sanitized and the coverage host programs apart")
endif()
if(BOARDINIT_UNDEFINED_ONLY AND NOT BOARDINIT_SANITIZE)
    message(FATAL_ERROR "BOARDINIT_UNDEFINED_ONLY narrows BOARDINIT_SANITIZE")
endif()

if(BOARDINIT_SANITIZE)
    # The function check stays off: the board calls the module's functions, and the module calls
    # the board's service entries, through one eight-word cdecl signature on purpose (the guest's
    # calling convention, see guest/HostGuest.cpp and guest/ServiceThunks.cpp), which that check
    # would report at every call.
    if(BOARDINIT_UNDEFINED_ONLY)
        set(BOARDINIT_SANITIZERS undefined)
    else()
        set(BOARDINIT_SANITIZERS address,undefined)
    endif()
    add_compile_options(-fsanitize=${BOARDINIT_SANITIZERS} -fno-sanitize=function
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${BOARDINIT_SANITIZERS})
endif()

if(BOARDINIT_COVERAGE)
    add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
    add_link_options(-fprofile-instr-generate)
endif()
