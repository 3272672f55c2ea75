#pragma once

#include "foundation/codec/Blowfish.h"
#include "interfaces/iTivolkProxy.h"

namespace tivolk {

// A value-cipher context lent by the service library (and embedded by its side-file store):
// one keyed value cipher, used by one thread at a time.
struct CipherContext final : BlowfishContext {
    Blowfish cipher;
};

}  // namespace tivolk

// The built-in key of every context that BlowfishCreate makes: the key text's bytes in code
// page 936 (嘿 is "\xBA\xD9").
inline constexpr char kCipherContextKey[] =
    "&&!#@!^K^!W@@QAZ!#LK\xBA\xD9"
    "$%*MN%KK^K$%PLO~mNB&\xBA\xD9"
    "K%^WE%$%ASDFGH";
static_assert(sizeof(kCipherContextKey) - 1 == 58);
