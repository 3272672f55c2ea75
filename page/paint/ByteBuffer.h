#pragma once
// The growable byte buffer of the local stores: bytes with a length and a capacity, a counter
// (an entry's use count) and a digest text (an entry's check value).
#include <cstddef>
#include <memory>
#include <string>

#include "page/paint/SorvaneApi.h"

class SORVANE_API ByteBuffer {
public:
    ByteBuffer();
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);

    // Copies the bytes (the storage grows to length + 64 when it is too small), sets the
    // length and resets the counter to 0. A negative length, or null bytes for a positive
    // one, changes nothing.
    void Assign(int length, const unsigned char* bytes);
    // A negative size changes nothing. Beyond the capacity the storage grows to exactly the
    // size; the bytes up to the size are zero afterwards in either case, and the length is
    // the size.
    void Resize(int size);
    std::string GetDigestText() const { return m_Digest; }
    void SetDigestText(const std::string& digest) { m_Digest = digest; }

    unsigned char* Data() { return m_Bytes.get(); }
    const unsigned char* Data() const { return m_Bytes.get(); }
    int Length() const { return m_Length; }
    int Capacity() const { return m_Capacity; }
    int Counter() const { return m_Counter; }
    void SetCounter(int counter) { m_Counter = counter; }

private:
    void Grow(size_t capacity);

    std::unique_ptr<unsigned char[]> m_Bytes;
    int m_Length = 0;
    int m_Capacity = 0;
    int m_Counter = 0;
    std::string m_Digest;
};
