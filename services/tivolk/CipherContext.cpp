// Cipher contexts: the value cipher lent to callers as free-standing keyed objects. A null
// context is ignored by every operation.
#include "services/tivolk/CipherContext.h"

#include <new>

#include "services/tivolk/TivolkProxy.h"

namespace {

// The cast is unchecked at run time, so ctx must point to a CipherContext, the type BlowfishCreate
// makes; null stays null.
tivolk::CipherContext* ContextOf(BlowfishContext* ctx) {
    return static_cast<tivolk::CipherContext*>(ctx);
}

}  // namespace

BlowfishContext* TivolkProxy::BlowfishCreate() {
    // Both failures come back as null: the nothrow new yields null when memory runs out, and a
    // context whose cipher rejects the built-in key is deleted.
    auto* ctx = new (std::nothrow) tivolk::CipherContext;
    if (ctx && !ctx->cipher.SetKey(kCipherContextKey)) {
        delete ctx;
        return nullptr;
    }
    return ctx;
}

bool TivolkProxy::BlowfishSetKey(BlowfishContext* ctx, const char* key) {
    return ctx && ContextOf(ctx)->cipher.SetKey(key);
}

void TivolkProxy::BlowfishEncryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                                    unsigned char* dest) {
    if (ctx)
        ContextOf(ctx)->cipher.Encrypt(length, src, dest);
}

void TivolkProxy::BlowfishEncrypt(BlowfishContext* ctx, unsigned char* data, int length) {
    // Source and destination are the same buffer, so the cipher overwrites the data in place.
    if (ctx)
        ContextOf(ctx)->cipher.Encrypt(length, data, data);
}

void TivolkProxy::BlowfishDecryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                                    unsigned char* dest) {
    if (ctx)
        ContextOf(ctx)->cipher.Decrypt(length, src, dest);
}

void TivolkProxy::BlowfishDecrypt(BlowfishContext* ctx, unsigned char* data, int length) {
    if (ctx)
        ContextOf(ctx)->cipher.Decrypt(length, data, data);
}

void TivolkProxy::BlowfishDestroy(BlowfishContext* ctx) {
    // Deleting null does nothing, and the cast makes the delete run on the concrete type that was
    // allocated.
    delete ContextOf(ctx);
}
