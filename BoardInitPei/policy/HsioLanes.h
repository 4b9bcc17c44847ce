// Which HSIO lane a SATA port or a PCI Express root port owns, from the flexible-I/O lane owner
// codes of sideband port 0xCF, and where a root port sits in PCI configuration space, from its
// controller's port-configuration register.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"
#include "policy/FlexibleIo.h"

// A root port's configuration register whose bits 15-14 tell how the four ports of its
// controller share the controller's lanes: 0 four x1, 1 one x2 and two x1, 2 two x2, 3 one x4.
inline constexpr uint32_t ROOT_PORT_LANE_CONFIG_REGISTER = 0xFC;
inline constexpr BitField ROOT_PORT_LANE_CONFIG{15, 14};
inline constexpr uint32_t ROOT_PORT_FOUR_X1 = 0;
inline constexpr uint32_t ROOT_PORT_X2_AND_TWO_X1 = 1;
inline constexpr uint32_t ROOT_PORT_TWO_X2 = 2;
inline constexpr uint32_t ROOT_PORT_ONE_X4 = 3;

inline constexpr uint8_t ROOT_PORTS_PER_CONTROLLER = 4;

// The lane SATA port `port` owns (owner code 2): STATUS_UNSUPPORTED when none.
[[nodiscard]] StatusCode GetSataPortLane(uint8_t port, uint8_t* lane);
// The lane root port `port` owns (owner code 0): STATUS_UNSUPPORTED when none.
[[nodiscard]] StatusCode GetRootPortLane(uint8_t port, uint8_t* lane);
// The PCI device and function of root port `port`: STATUS_INVALID_PARAMETER when the PCH has no
// such root port.
[[nodiscard]] StatusCode GetRootPortLocation(uint8_t port, uint32_t* device, uint32_t* function);
