/*
 * Stores bytes in one owned block, whose size is the capacity, and tracks how much of it is in use
 * as the length. Assign and Resize replace the contents and take new storage when the capacity is
 * too small; neither gives storage back when the length shrinks.
 */
#include "page/paint/ByteBuffer.h"

#include <climits>
#include <cstring>

ByteBuffer::ByteBuffer() = default;
ByteBuffer::~ByteBuffer() = default;

ByteBuffer::ByteBuffer(const ByteBuffer& other) {
    *this = other;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this == &other)
        return *this;
    // Storage, capacity and length become empty together, so the buffer stays consistent if the
    // allocation in Grow throws. The copy gets room for the other's length, without its spare
    // capacity.
    m_Bytes.reset();
    m_Capacity = 0;
    m_Length = 0;
    if (other.m_Length > 0) {
        Grow(static_cast<size_t>(other.m_Length));
        std::memcpy(m_Bytes.get(), other.m_Bytes.get(), static_cast<size_t>(other.m_Length));
    }
    m_Length = other.m_Length;
    m_Counter = other.m_Counter;
    m_Digest = other.m_Digest;
    return *this;
}

void ByteBuffer::Grow(size_t capacity) {
    auto bytes = std::make_unique<unsigned char[]>(capacity);  // zero-filled
    if (m_Bytes && m_Length > 0)
        std::memcpy(bytes.get(), m_Bytes.get(), static_cast<size_t>(m_Length));
    m_Bytes = std::move(bytes);
    m_Capacity = static_cast<int>(capacity);
}

void ByteBuffer::Assign(int length, const unsigned char* bytes) {
    if (length < 0 || (length > 0 && !bytes))
        return;
    if (m_Capacity < length) {
        // Copied before the old storage goes: the bytes may lie inside it.
        const size_t capacity =
            static_cast<size_t>(length) + (length <= INT_MAX - 64 ? 64 : INT_MAX - length);
        // Ten bytes get a capacity of 74; close to INT_MAX the spare part shrinks so that the
        // capacity still fits an int.
        auto grown = std::make_unique<unsigned char[]>(capacity);
        std::memcpy(grown.get(), bytes, static_cast<size_t>(length));
        m_Bytes = std::move(grown);
        m_Capacity = static_cast<int>(capacity);
    } else if (length > 0) {
        // memmove, because the source may overlap this buffer's own storage.
        std::memmove(m_Bytes.get(), bytes, static_cast<size_t>(length));
    }
    m_Length = length;
    m_Counter = 0;
}

void ByteBuffer::Resize(int size) {
    if (size < 0)
        return;
    if (size > m_Capacity)
        Grow(static_cast<size_t>(size));
    if (size > 0)
        std::memset(m_Bytes.get(), 0, static_cast<size_t>(size));
    m_Length = size;
}
