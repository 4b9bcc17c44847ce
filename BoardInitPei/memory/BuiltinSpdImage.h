// The SPD image block 5 starts with in SPD areas 0 and 2, before the memory code reads the
// devices: a 128-byte image whose DRAM-type byte (2) is 0xF1, which the SPD services treat like
// 0x0F.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t BUILTIN_SPD_IMAGE_SIZE = 128;

struct BuiltinSpdImage {
    uint8_t Bytes[BUILTIN_SPD_IMAGE_SIZE];
};

consteval BuiltinSpdImage MakeBuiltinSpdImage() {
    constexpr uint8_t head[] = {0x91, 0x20, 0xF1, 0x03, 0x04, 0x11, 0x05, 0x0B, 0x03, 0x11,
                                0x01, 0x08, 0x0A, 0x00, 0x50, 0x01, 0x78, 0x78, 0x90, 0x50,
                                0x90, 0x11, 0x50, 0xE0, 0x10, 0x04, 0x3C, 0x3C, 0x01, 0x90};
    BuiltinSpdImage image{};
    for (uint32_t i = 0; i < sizeof(head); ++i) {
        image.Bytes[i] = head[i];
    }
    image.Bytes[39] = 0xA8;
    image.Bytes[122] = 0x55;
    return image;
}

inline constexpr BuiltinSpdImage BUILTIN_SPD_IMAGE = MakeBuiltinSpdImage();
static_assert(BUILTIN_SPD_IMAGE.Bytes[2] == 0xF1 && BUILTIN_SPD_IMAGE.Bytes[29] == 0x90 &&
              BUILTIN_SPD_IMAGE.Bytes[30] == 0 && BUILTIN_SPD_IMAGE.Bytes[39] == 0xA8 &&
              BUILTIN_SPD_IMAGE.Bytes[122] == 0x55 && BUILTIN_SPD_IMAGE.Bytes[127] == 0);
