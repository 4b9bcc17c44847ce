// The host backend: the module's host build runs in this i686 process, so a guest address is a
// host address and a guest call is a plain call.
#pragma once

#include "guest/Guest.h"

#include <memory>

namespace vboard {

std::unique_ptr<Guest> MakeHostGuest();

} // namespace vboard
