/*
 * Boots a guest on a simulated board described by a scenario. Construction and Reset both go
 * through PowerUpModels, which builds the models, attaches them to the bus and loads their
 * power-on state. Boot then plays the phases in a session and turns an early end into part of the
 * returned record. After PowerOff there are no models until Reset is called.
 */
#include "Board.h"

#include "BootSession.h"
#include "bus/BootAbort.h"
#include "devices/BoardModels.h"
#include "guest/GuestDefect.h"

namespace vboard {

Board::Board(Scenario scenario) : scenario_(std::move(scenario)), bus_(clock_, trace_) {
    PowerUpModels();
}

void Board::Reset(Scenario scenario) {
    // The models were built from scenario_ and clock_, so they are destroyed before either is
    // replaced.
    models_.reset();
    scenario_ = std::move(scenario);
    clock_ = Clock{};
    trace_.Clear();
    bus_.Reset();
    PowerUpModels();
}

void Board::PowerOff() {
    models_.reset();
    scenario_ = Scenario{};
    trace_.Clear();
    bus_.Reset();
}

void Board::PowerUpModels() {
    {
        // The inner block ends this scope once the models are constructed; Attach runs outside it.
        const RegisterStore::Scope scope(registers_);
        models_ = std::make_unique<BoardModels>(scenario_, clock_);
    }
    models_->Attach(bus_);
    for (const PciFunctionId& absent : scenario_.absentPciFunctions) {
        bus_.RemovePciFunction(absent.device, absent.function);
    }
    const PowerOnScenario& power = scenario_.powerOn;
    models_->SetPowerOnState(PowerOnState{.wakeStatus = power.wakeStatus,
                                          .sleepType = power.sleepType,
                                          .powerFailure = power.powerFailure,
                                          .rtcPowerLost = power.rtcPowerLost,
                                          .intrusion = power.intrusion,
                                          .tcoSecondTimeout = scenario_.pch.tcoSecondTimeout,
                                          .tcoSmiStatus = scenario_.pch.tcoSmiStatus});
}

Board::~Board() = default;

// Must not be called between PowerOff and Reset, when the pointer is null.
BoardModels& Board::models() {
    return *models_;
}

std::unique_ptr<BootSession> Board::PowerOn(Guest& guest) {
    return std::make_unique<BootSession>(*this, guest);
}

BootRecord Board::Boot(Guest& guest) {
    const auto session = PowerOn(guest);
    std::optional<ResetRecord> reset;
    std::optional<std::string> ending;
    try {
        if (scenario_.pcdPpi) {
            session->InstallPcdPpi();
        }
        if (scenario_.capsule != CapsuleState::Absent) {
            session->InstallCapsulePpi();
        }
        if (scenario_.externalTuningPpi) {
            session->InstallExternalTuningPpi();
        }
        if (scenario_.resetRequestPpi) {
            session->InstallResetRequestPpi();
        }
        if (scenario_.cachePpi) {
            session->InstallCachePpi();
        }
        if (scenario_.memory.overrideGate) {
            session->InstallOverrideGatePpi();
        }
        session->CallEntryPoint();
        // Unlike the optional PPIs above, this one appears only after the entry point has
        // returned.
        if (scenario_.variablePpi) {
            session->InstallVariablePpi();
        }
        session->RunMemoryCode();
        session->InstallPermanentMemory();
    } catch (const ResetRequested& request) {
        // A reset skips the remaining phases but is no defect: it is recorded as its port and
        // value.
        reset = ResetRecord{request.port, request.value};
    } catch (const BootAbort& abort) {
        ending = std::string("the boot was aborted: ") + abort.what();
    } catch (const GuestDefect& defect) {
        ending = std::string("guest defect") +
                 (defect.function().empty() ? "" : " in " + defect.function()) + ": " +
                 defect.what();
    } catch (const GuestFault& fault) {
        ending = std::string("guest fault: ") + fault.what();
    }
    // The session lives outside the try block, so its record can still be read after an exception.
    BootRecord record = session->Record();
    record.reset = reset;
    if (ending) {
        record.defects.push_back(*ending);
    }
    return record;
}

} // namespace vboard
