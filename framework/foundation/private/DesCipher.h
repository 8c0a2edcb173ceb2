#pragma once

#include "FwExport.h"

#include <cstdint>

// One DES key schedule (FIPS 46-3), used to decipher the enciphered description
// files in ECB mode. Make a fresh one for each file.
class FW_API DesCipher {
public:
    DesCipher();
    ~DesCipher();
    DesCipher(const DesCipher&) = default;
    DesCipher& operator=(const DesCipher&) = default;

    // Deciphers blockCount consecutive 8-byte blocks of buffer in place with the
    // first 8 bytes of key. Returns 0 and touches nothing when buffer or key is null
    // or blockCount is below 1, else 1.
    int decrypt(const char* key, unsigned char* buffer, int blockCount);

private:
    void setKey(const char* key);

    // Room for nettle's key schedule, kept opaque so hosts need no nettle headers.
    alignas(std::uint32_t) unsigned char m_schedule[128];
};
