#pragma once
// Why a write that was asked for did not happen, as a kind the program can tell the user about:
// the layers that write (the database layer's statements, a store's rows) keep it beside the
// words of their own diagnostics, and the words shown to the user are made from the kind in one
// place (services/tablestore/WriteFailureText.h for data.db). Plain C++.
namespace plat {

enum class WriteFailure {
    kNone,         // nothing failed: what was asked for is written
    kDiskFull,     // no space is left on the disk (or the user's quota or file-size limit)
    kNotWritable,  // the folder or the file may not be written (permissions, read-only disk)
    kLocked,       // another connection or program holds the file longer than the wait
    kIoError,      // the disk failed to read or write
    kDamaged,      // the file is damaged or is not what it should be
    kRefused,      // what was to be written was refused (a rule of the table, a size limit)
    kOther,        // anything else (no file named, a fault of the program)
};

// The kind of a failed system call's errno: ENOSPC, EDQUOT and EFBIG are a full disk (no room,
// or the user's quota or file-size limit reached); EACCES, EPERM and EROFS a place that may not
// be written; EIO an I/O error; anything else (also 0) kOther.
WriteFailure WriteFailureOfErrno(int error);

}  // namespace plat
