#pragma once
// Unsigned integers in the byte order a format fixes, read from and written to bytes at any
// alignment: little-endian (the records of packs, side files, LZMA headers and bitmaps) and,
// where a format says so, big-endian. T is an unsigned integer type; sizeof(T) bytes are read
// or written.
#include <cstddef>
#include <type_traits>
#include <vector>

namespace plat {

template <class T>
constexpr T LoadLe(const unsigned char* p) {
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(T{p[i]} << (8 * i)));
    return value;
}

template <class T>
constexpr void StoreLe(unsigned char* p, T value) {
    static_assert(std::is_unsigned_v<T>);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

template <class T>
void AppendLe(std::vector<unsigned char>& out, T value) {
    unsigned char bytes[sizeof(T)];
    StoreLe(bytes, value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <class T>
constexpr T LoadBe(const unsigned char* p) {
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(T{p[i]} << (8 * (sizeof(T) - 1 - i))));
    return value;
}

template <class T>
void AppendBe(std::vector<unsigned char>& out, T value) {
    static_assert(std::is_unsigned_v<T>);
    for (std::size_t i = sizeof(T); i-- > 0;)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace plat
