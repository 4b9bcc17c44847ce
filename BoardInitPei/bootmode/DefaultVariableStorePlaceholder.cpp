// Placeholder until the default variable store is built: the step does nothing and reports
// success, so the main sequence already runs it in its place.
#include "bootmode/DefaultVariableStore.h"

StatusCode LoadDefaultVariableStore(const ReadOnlyVariable2Ppi*) {
    return STATUS_SUCCESS;
}
