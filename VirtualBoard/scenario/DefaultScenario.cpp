#include "scenario/Scenario.h"

namespace vboard {

// The defaults of Scenario are the default board. Its FRU EEPROM names manufacturer "Vexel" and
// product "mini Pellun ULT" (BoardId 0x57, BoardSku 2); the board controller is ready and hands
// out strap 0, the console case that sets up the Super I/O (ConsoleKind 4, PCD token 6 = 0x82C0):
// the case with the most wiring, so a default boot shows all of it.
Scenario DefaultScenario() {
    return Scenario{};
}

} // namespace vboard
