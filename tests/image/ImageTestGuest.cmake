# The image backend's test guest: small correct and faulty routines built into a PE32 image by
# the module's compile and link (not part of the module), with its map. The correct routines
# also build into the test program, for the host side of backend comparisons.
set(IMAGE_TEST_GUEST_DIR ${CMAKE_BINARY_DIR}/image-test-guest)
link_pe_image(NAME ImageTestGuest ENTRY ImageTestGuestEntry OUTPUT_DIR ${IMAGE_TEST_GUEST_DIR}
              INCLUDE ${CMAKE_SOURCE_DIR}/BoardInitPei
              SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image/guest/Routines.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/image/guest/FaultyRoutines.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/image/guest/CountedRoutines.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/image/guest/GuestEntry.cpp
                      ${CMAKE_SOURCE_DIR}/BoardInitPei/core/HwAccessImage.cpp)
add_custom_target(image_test_guest DEPENDS ${IMAGE_TEST_GUEST_DIR}/ImageTestGuest.efi)
add_dependencies(image_tests image_test_guest)
target_sources(image_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/image/guest/Routines.cpp)
target_compile_definitions(image_tests PRIVATE
    IMAGE_TEST_GUEST="${IMAGE_TEST_GUEST_DIR}/ImageTestGuest.efi"
    IMAGE_TEST_GUEST_MAP="${IMAGE_TEST_GUEST_DIR}/ImageTestGuest.map"
    IMAGE_TEST_GUEST_BASE=${MODULE_IMAGE_LINK_BASE})
