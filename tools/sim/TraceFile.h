// The --trace file: one JSON object per line for every access of the boot,
//   {"seq":0,"t_ns":0,"kind":"io","dir":"w","width":8,"addr":128,"value":1}
// plus "unclaimed":true on an access no model claimed and "regs":[eax,ebx,ecx,edx] on CPUID.
// A boot can make millions of accesses, so lines are formatted by hand into a buffered file.
#pragma once

#include "bus/Trace.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace sim {

// Appends the record's line, newline included.
void AppendTraceLine(std::string& out, const vboard::TraceRecord& record);

class TraceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TraceFile {
public:
    // Creates or truncates `path`; throws TraceFileError when it cannot.
    explicit TraceFile(const std::string& path);

    // Feeds every record to the file; the file must outlive the trace's use of the sink. After
    // a failed write (a full disk) the rest of the boot is not written.
    vboard::Trace::Sink Sink();
    // Flushes and closes; throws TraceFileError naming the first failure when any write failed.
    void Close();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::string line_;
    int writeError_ = 0; // errno of the first failed write
};

} // namespace sim
