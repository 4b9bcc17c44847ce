// The check of a default store's conversion to the normal variable format, for the targets that
// reach it (the defaults file, and GUID HOBs of the authenticated store's name).
#pragma once

#include "BootRecord.h"

namespace fuzz {

// Finding() unless `converted`, the normal-format store HOB the module built, holds exactly the
// variables in state 0x3F of `source`, the authenticated store HOB it converted: both decoded by
// the board's own store reader, `source` over the bytes the conversion may read (its Size
// rounded up to 4, at most the HOB's data), so a conversion that reads past them, drops or
// changes a variable, or keeps one in another state shows.
void CheckStoreConversion(const vboard::HobRecord& source, const vboard::HobRecord& converted);

} // namespace fuzz
