// The data bytes of one SMBus transaction in the controller's log. Byte and word data carry one
// or two and a memory code boot makes thousands of them, so a few bytes are kept in place and
// only a longer transfer (an I2C read of an EEPROM's fields) takes heap storage: logging a byte,
// and copying a transaction into a boot's record, allocate nothing in the common case.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vboard {

class SmbusBytes {
public:
    using value_type = uint8_t;
    using const_iterator = const uint8_t*;
    using iterator = const_iterator;

    SmbusBytes() = default;
    SmbusBytes(std::initializer_list<uint8_t> bytes) { Append(bytes.begin(), bytes.end()); }
    SmbusBytes(const std::vector<uint8_t>& bytes) {
        Append(bytes.data(), bytes.data() + bytes.size());
    }

    void push_back(uint8_t byte) {
        if (size_ < IN_PLACE) {
            inPlace_[size_++] = byte;
            return;
        }
        if (size_ == IN_PLACE) {
            spilled_.assign(inPlace_.begin(), inPlace_.end());
        }
        spilled_.push_back(byte);
        ++size_;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* data() const { return size_ <= IN_PLACE ? inPlace_.data() : spilled_.data(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    uint8_t operator[](size_t index) const { return data()[index]; }
    uint8_t front() const { return data()[0]; }

    operator std::vector<uint8_t>() const { return {begin(), end()}; }
    friend bool operator==(const SmbusBytes& a, const SmbusBytes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SmbusBytes& a, const std::vector<uint8_t>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr size_t IN_PLACE = 4;

    void Append(const uint8_t* first, const uint8_t* last) {
        for (; first != last; ++first) {
            push_back(*first);
        }
    }

    std::array<uint8_t, IN_PLACE> inPlace_{};
    uint32_t size_ = 0;
    std::vector<uint8_t> spilled_; // every byte, once there are more than IN_PLACE
};

} // namespace vboard
