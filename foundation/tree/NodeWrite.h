#pragma once
// Writing a record into a node: a record is written whole or not at all.

// Thrown (as a plain int) by the records' Generate when the node refuses a value (one holding
// 0xFE or 0xFF).
constexpr int kRecordNotWritable = 713061;

// Throws kRecordNotWritable when a write into a node was refused.
inline void CheckNodeWrite(bool accepted) {
    if (!accepted)
        throw kRecordNotWritable;
}
