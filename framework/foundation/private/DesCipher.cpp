#include "DesCipher.h"

#include <cstring>
#include <nettle/des.h>

namespace {
des_ctx* ctxOf(unsigned char* storage) {
    return reinterpret_cast<des_ctx*>(storage);
}
} // namespace

DesCipher::DesCipher() {
    static_assert(sizeof(des_ctx) <= sizeof(m_schedule), "nettle's DES schedule outgrew its room");
    std::memset(m_schedule, 0, sizeof(m_schedule));
}

DesCipher::~DesCipher() {
    std::memset(m_schedule, 0, sizeof(m_schedule));
}

void DesCipher::setKey(const char* key) {
    // Only the first 8 bytes count; a shorter key text is padded with zero bytes.
    std::uint8_t raw[DES_KEY_SIZE] = {};
    for (int i = 0; i < DES_KEY_SIZE && key[i] != '\0'; ++i)
        raw[i] = static_cast<std::uint8_t>(key[i]);
    // nettle reports weak keys but builds their schedule all the same, and the
    // parity bits play no part.
    des_set_key(ctxOf(m_schedule), raw);
}

int DesCipher::decrypt(const char* key, unsigned char* buffer, int blockCount) {
    if (!key || !buffer || blockCount < 1)
        return 0;
    setKey(key);
    const size_t length = static_cast<size_t>(blockCount) * DES_BLOCK_SIZE;
    des_decrypt(ctxOf(m_schedule), length, buffer, buffer);
    return 1;
}
