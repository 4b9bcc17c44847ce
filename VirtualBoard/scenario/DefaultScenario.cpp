#include "scenario/Scenario.h"

namespace vboard {

// The defaults of Scenario are the default board.
Scenario DefaultScenario() {
    return Scenario{};
}

} // namespace vboard
