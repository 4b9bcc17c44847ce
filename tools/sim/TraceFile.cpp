/*
 * Formats access records as JSON lines and streams them into a buffered file. The callback from
 * Sink builds each line in the reused line_ and writes it until a write fails, when writeError_
 * keeps the errno and later records are dropped. That failure is reported only by Close, so Close
 * has to be called after the last record; destroying the object closes the file without a word.
 */
#include "TraceFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace sim {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::Trace;
using vboard::TraceRecord;

namespace {

constexpr size_t FILE_BUFFER = 1 << 20;

void AppendNumber(std::string& out, uint64_t value) {
    // The largest uint64_t has 20 digits, so the conversion cannot run out of room. to_chars
    // writes no terminator, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

const char* KindName(AccessKind kind) {
    switch (kind) {
    case AccessKind::Io:
        return "io";
    case AccessKind::Mem:
        return "mem";
    case AccessKind::Msr:
        return "msr";
    case AccessKind::Cpuid:
        return "cpuid";
    case AccessKind::Tsc:
        return "tsc";
    }
    return "?";
}

} // namespace

// Strings are fixed names and all else is numbers or true, so nothing needs JSON escaping.
void AppendTraceLine(std::string& out, const TraceRecord& record) {
    out += "{\"seq\":";
    AppendNumber(out, record.seq);
    out += ",\"t_ns\":";
    AppendNumber(out, record.timeNs);
    out += ",\"kind\":\"";
    out += KindName(record.kind);
    out += record.dir == AccessDir::Read ? "\",\"dir\":\"r\",\"width\":"
                                         : "\",\"dir\":\"w\",\"width\":";
    AppendNumber(out, record.width);
    out += ",\"addr\":";
    AppendNumber(out, record.address);
    out += ",\"value\":";
    AppendNumber(out, record.value);
    if (record.unclaimed) {
        out += ",\"unclaimed\":true";
    }
    if (record.kind == AccessKind::Cpuid) {
        out += ",\"regs\":[";
        for (size_t i = 0; i < record.cpuid.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            AppendNumber(out, record.cpuid[i]);
        }
        out += ']';
    }
    out += "}\n";
}

TraceFile::TraceFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) {
        throw TraceFileError(path + ": cannot write the trace file: " + std::strerror(errno));
    }
    // Must come before the first write, as setvbuf is only valid on an untouched stream.
    std::setvbuf(file_.get(), nullptr, _IOFBF, FILE_BUFFER);
}

Trace::Sink TraceFile::Sink() {
    return [this](const TraceRecord& record) {
        if (writeError_ != 0) {
            return;
        }
        line_.clear();
        AppendTraceLine(line_, record);
        if (std::fwrite(line_.data(), 1, line_.size(), file_.get()) != line_.size()) {
            writeError_ = errno;
        }
    };
}

void TraceFile::Close() {
    // The release below leaves file_ null, so a second Close does nothing, even after one that
    // threw.
    if (!file_) {
        return;
    }
    if (writeError_ == 0 && std::fflush(file_.get()) != 0) {
        writeError_ = errno;
    }
    // fclose ends the stream even when it fails, so ownership is released first to keep Closer
    // from closing it twice.
    if (std::fclose(file_.release()) != 0 && writeError_ == 0) {
        writeError_ = errno;
    }
    if (writeError_ != 0) {
        throw TraceFileError(path_ +
                             ": writing the trace file failed: " + std::strerror(writeError_));
    }
}

} // namespace sim
