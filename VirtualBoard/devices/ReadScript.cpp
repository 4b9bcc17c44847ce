/*
 * Groups scripted steps by register and lays the current step's bits over the model's answer.
 * Answer advances the script, so it should be called once per device read.
 */
#include "devices/ReadScript.h"

#include <algorithm>

namespace vboard {

ReadScript::ReadScript(std::vector<ScriptedRead> steps) {
    for (ScriptedRead& step : steps) {
        auto found = std::find_if(registers_.begin(), registers_.end(),
                                  [&](const Register& r) { return r.offset == step.offset; });
        if (found == registers_.end()) {
            found = registers_.insert(registers_.end(), Register{step.offset, {}});
        }
        // Steps keep their given order within a register, even when registers are interleaved in
        // the input.
        found->steps.push_back(step);
    }
}

uint64_t ReadScript::Answer(uint32_t offset, uint64_t modelValue) {
    for (Register& r : registers_) {
        if (r.offset != offset) {
            continue;
        }
        // A step that holds for no reads at all is passed over.
        while (r.step < r.steps.size() && r.steps[r.step].reads &&
               r.held >= *r.steps[r.step].reads) {
            ++r.step;
            r.held = 0;
        }
        if (r.step == r.steps.size()) {
            return modelValue;
        }
        const ScriptedRead& step = r.steps[r.step];
        ++r.held;
        ++scriptedReads_;
        // With mask 0x0F and value 0x05, a model value of 0xA3 reads as 0xA5.
        return (modelValue & ~step.mask) | (step.value & step.mask);
    }
    return modelValue;
}

} // namespace vboard
