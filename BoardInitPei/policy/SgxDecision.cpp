#include "policy/SgxDecision.h"

#include "core/HwAccess.h"
#include "core/PeiServicesHelpers.h"
#include "core/VariableRead.h"
#include "pi/Guids.h"

namespace {

// The supported PRMRR sizes in bytes, one bit per size. Sizes of 4 GB and more do not fit the
// policy's 32-bit PrmrrSize and drop out here.
uint32_t SupportedPrmrrSizes() {
    return static_cast<uint32_t>(ReadMsr64(MSR_PRMRR_VALID_CONFIG)
                                 << PRMRR_VALID_CONFIG_UNIT_SHIFT);
}

// A 32-bit size variable into `*size`; false, with 0 there, when it is missing, larger than 4
// bytes or unreadable. A shorter variable reads into a cleared buffer: its missing high bytes
// are 0.
bool ReadSizeVariable(const ReadOnlyVariable2Ppi* variables, const char16_t* name,
                      const Guid* vendor, uint32_t* size) {
    *size = 0;
    if (variables == nullptr ||
        StatusIsError(ReadVariableCleared(variables, name, vendor, sizeof(*size), size))) {
        *size = 0;
        return false;
    }
    return true;
}

uint8_t ReadSgxMode(const ReadOnlyVariable2Ppi* variables) {
    uint8_t setup[SGX_SETUP_SIZE];
    if (variables == nullptr ||
        StatusIsError(ReadVariableCleared(variables, u"SoftwareGuardTech",
                                          &BOARD_SETUP_VARIABLE_GUID, sizeof(setup), setup))) {
        return SGX_MODE_OFF;
    }
    return setup[SGX_SETUP_MODE_BYTE];
}

bool SgxEnabled(const CpuPolicy* policy) {
    return CPU_OPTIONS_SGX_ENABLED.Get(policy->CpuOptions) != 0;
}

void SetSgxEnabled(CpuPolicy* policy, bool enabled) {
    policy->CpuOptions = CPU_OPTIONS_SGX_ENABLED.Put(policy->CpuOptions, enabled ? 1 : 0);
}

} // namespace

uint32_t RoundPrmrrSize(uint32_t request) {
    if (request == 0) {
        return 0;
    }
    uint32_t size = 1u << (31 - __builtin_clz(request));
    if (size < request) {
        if (size == 0x80000000u) {
            return 0; // the next power of two does not fit in 32 bits: no size can hold it
        }
        size <<= 1;
    }
    const uint32_t atLeast = SupportedPrmrrSizes() & ~(size - 1);
    if (atLeast < size) {
        return 0;
    }
    if ((atLeast & size) != 0) {
        return size;
    }
    return atLeast & (~atLeast + 1);
}

void RequestSgxReset() {
    void* ppi = nullptr;
    if (StatusIsError(PeiLocatePpi(&RESET_REQUEST_PPI_GUID, &ppi))) {
        return;
    }
    const auto* reset = static_cast<const ResetRequestPpi*>(ppi);
    reset->RequestReset(reset, SGX_RESET_TYPE);
}

void DecideSgx(const ReadOnlyVariable2Ppi* variables, CpuPolicy* policy) {
    const uint64_t featureControl = ReadMsr64(MSR_FEATURE_CONTROL);
    const bool locked = FEATURE_CONTROL_LOCK.Get(featureControl) != 0;
    const bool hardwareOn = FEATURE_CONTROL_SGX_ENABLE.Get(featureControl) != 0;

    policy->PrmrrSize = 0;
    const uint8_t mode = ReadSgxMode(variables);
    uint32_t request;
    (void)ReadSizeVariable(variables, u"SgxSwPrmrr", &BOARD_SETUP_VARIABLE_GUID,
                           &request); // unreadable: no size request

    if (mode == SGX_MODE_SOFTWARE_CONTROLLED) {
        uint32_t epcRequest;
        if (!ReadSizeVariable(variables, u"EPCSW", &EPC_SOFTWARE_VARIABLE_GUID, &epcRequest)) {
            SetSgxEnabled(policy, false);
        } else if (const uint32_t epc = RoundPrmrrSize(epcRequest); epc != 0) {
            if (locked && !hardwareOn) {
                RequestSgxReset();
            }
            SetSgxEnabled(policy, true);
            if (request < epc) {
                request = epc;
                if (locked && hardwareOn) {
                    RequestSgxReset();
                }
            }
        }
        if (!SgxEnabled(policy)) {
            SetSgxEnabled(policy, request != 0);
        }
    } else if (mode == SGX_MODE_OFF) {
        SetSgxEnabled(policy, false);
    } else {
        SetSgxEnabled(policy, true);
        request = SGX_DEFAULT_PRMRR_SIZE;
    }

    // A locked feature control keeps the hardware's state until a reset.
    if (locked && SgxEnabled(policy) != hardwareOn) {
        RequestSgxReset();
    }

    if (MTRR_CAPABILITIES_PRMRR.Get(ReadMsr64(MSR_MTRR_CAPABILITIES)) != 0 && SgxEnabled(policy)) {
        policy->PrmrrSize = request;
    }
    if (policy->PrmrrSize == 0) {
        policy->PrmrrSize = MIN_PRMRR_SIZE;
    }
    if ((policy->PrmrrSize & SupportedPrmrrSizes()) == 0) {
        policy->PrmrrSize = 0;
    }
}
