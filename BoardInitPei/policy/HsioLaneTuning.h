// The last step of the PCH policy update: the HSIO lane tuning of every SATA port and root port
// that owns a lane, from the tuning table entries of its lane, its HSIO key setting and the board.
// Entries for the board itself take precedence: when any entry names the board, entries for every
// board are not applied at all, not even to ports the board's entries leave out.
#pragma once

#include "policy/PchPolicy.h"
#include "policy/PlatformConfigDefaults.h"

// `boardId` is PlatformInfo.BoardId. Writes only SataLaneTuning and PcieLaneTuning.
void ApplyHsioLaneTuning(uint16_t boardId, const PchSettings* settings, PchPolicy* policy);
