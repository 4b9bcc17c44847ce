// A temporary file name of this test process, so that parallel test runs never share a file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace sim {

inline std::filesystem::path TempPath(std::string_view name) {
    return std::filesystem::temp_directory_path() /
           ("boardinit-" + std::to_string(getpid()) + "-" + std::string(name));
}

} // namespace sim
