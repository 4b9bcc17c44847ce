# The module's function names for the host backend (guest/ModuleSymbols.cpp), regenerated
# whenever the module's host library changes.
set(MODULE_SYMBOL_NAMES ${CMAKE_CURRENT_BINARY_DIR}/ModuleSymbolNames.inc)
add_custom_command(OUTPUT ${MODULE_SYMBOL_NAMES}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DARCHIVE=$<TARGET_FILE:boardinit_module_host>
            -DOUTPUT=${MODULE_SYMBOL_NAMES} -P ${CMAKE_CURRENT_LIST_DIR}/GenerateModuleSymbols.cmake
    DEPENDS boardinit_module_host ${CMAKE_CURRENT_LIST_DIR}/GenerateModuleSymbols.cmake
    COMMENT "Listing the module's functions for the host backend"
    VERBATIM)
target_sources(vboard PRIVATE ${MODULE_SYMBOL_NAMES})
target_include_directories(vboard PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
