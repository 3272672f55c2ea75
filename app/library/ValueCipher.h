#pragma once
// The value cipher operations of the problem-set store: two key objects of the value cipher,
// A and B. Both are keyed with the table key (kValueTableKey); A is then keyed with the
// installation's value key (kInstallationValueKey), under which every stored problem set is
// enciphered. B keeps the table key.
//
// Stored form of a value: its bytes followed by zero bytes up to the next multiple of 8
// (8 zero bytes for an empty value), enciphered in ECB mode, then the own base64 text.
// Deciphering decodes the base64 text as bytes (the enciphered bytes may hold zero bytes),
// deciphers them and ends the value at its first zero byte.
//
// The key objects are only read after construction: one object may serve several threads.
#include <stdexcept>
#include <string>

#include "foundation/codec/Blowfish.h"

class ValueCipher {
public:
    // Stored forms longer than this are refused by DecryptValue (problem sets stay far below).
    static constexpr size_t kMaxStoredChars = size_t{64} << 20;

    ValueCipher();

    // The stored form of the text (key B when useB, else key A).
    std::string EncryptValue(const std::string& text, bool useB = false) const;
    // The text of a stored form. Throws std::runtime_error for a text that is not own base64 or
    // is longer than kMaxStoredChars, and the cipher's "Length must be 8 times" exception for
    // decoded bytes that are not whole blocks.
    std::string DecryptValue(const std::string& stored, bool useB = false) const;

private:
    Blowfish a_;
    Blowfish b_;
};
