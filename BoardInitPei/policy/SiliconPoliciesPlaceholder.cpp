// Placeholder until the silicon policies are built: the step does nothing and reports success,
// so the main sequence already runs it in its place.
#include "policy/SiliconPolicies.h"

StatusCode InstallSiliconPolicies() {
    return STATUS_SUCCESS;
}
