#pragma once
// Cuts a fuzz input into the parts a target needs: single bytes, length-prefixed pieces and
// the rest. Reading past the end gives zeros and empty pieces, so every input is usable.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Two bytes, little-endian.
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // The next n bytes (fewer at the end).
    std::string Take(size_t n) {
        const size_t got = n < size_ - at_ ? n : size_ - at_;
        std::string piece(reinterpret_cast<const char*>(data_ + at_), got);
        at_ += got;
        return piece;
    }
    // A piece whose length is the next byte.
    std::string Short() { return Take(Byte()); }
    // A piece whose length is the next two bytes.
    std::string Long() { return Take(Word()); }
    std::string Rest() { return Take(size_ - at_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The same parts written: what a seed maker uses to build inputs of that form.
inline std::string ShortPiece(const std::string& piece) {
    return std::string(1, static_cast<char>(piece.size() & 0xFF)) + piece.substr(0, 0xFF);
}
inline std::string LongPiece(const std::string& piece) {
    const size_t n = piece.size() < 0xFFFF ? piece.size() : 0xFFFF;
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + piece.substr(0, n);
}

}  // namespace fuzz
