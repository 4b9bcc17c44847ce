// The main sequence: runs once, as the notification on the read-only variable PPI, and brings the
// board up step by step in a fixed order.
#pragma once

#include "pi/PiPpi.h"

// `ppi` is the read-only variable PPI just installed. Returns the status of installing the
// module's reset PPI, its last step.
[[nodiscard]] StatusCode
ReadOnlyVariableReadyCallback(PeiServices* services, const NotifyDescriptor* descriptor, void* ppi);
