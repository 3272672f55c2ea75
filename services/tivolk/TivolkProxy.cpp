/*
 * Hands both calls to the codec, whose functions take the output before the input, unlike these
 * methods.
 */
#include "services/tivolk/TivolkProxy.h"

#include "foundation/codec/OwnBase64.h"

int TivolkProxy::Base64EncodeOwn(const unsigned char* data, char* output, int length) {
    return OwnBase64EncodeBuf(output, data, length);
}

int TivolkProxy::Base64DecodeOwn(const char* text, unsigned char* output, int length) {
    return OwnBase64DecodeBuf(output, text, length);
}
