// Defects the board observed in the module's behaviour (a service it should not call, a broken
// HOB list, a bad pointer): they go into the boot record rather than stopping the boot.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vboard {

class DefectLog {
public:
    void Add(std::string message) { messages_.push_back(std::move(message)); }
    const std::vector<std::string>& Messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

} // namespace vboard
