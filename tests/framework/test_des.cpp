/*
 * Checks DES deciphering against known answers, then the refusal of bad arguments and the length
 * of key that counts. Known answers are written as hex text, turned into bytes by fromHex and
 * deciphered in place in a buffer, which is then compared with the expected plain text. The return
 * value is 1 for success and 0 for a refusal.
 */
#include "DesCipher.h"
#include "FwTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

std::vector<unsigned char> fromHex(const char* hex) {
    std::vector<unsigned char> out;
    // Testing both characters stops the loop before it reads past the end, and an odd last digit
    // is dropped.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        // Setting bit 0x20 folds upper case to lower, so 'B' and 'b' both give 11. Input is not
        // checked for other characters.
        auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        out.push_back(static_cast<unsigned char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

struct KnownAnswer {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// GoogleTest finds this by the argument's type and prints the row's name instead of the raw bytes
// of the struct.
void PrintTo(const KnownAnswer& row, std::ostream* os) {
    *os << row.name;
}

class DesKnownAnswer : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(DesKnownAnswer, DecipheringTheCipherTextGivesThePlainText) {
    const KnownAnswer& row = GetParam();
    const auto keyBytes = fromHex(row.key);
    std::string key(keyBytes.begin(), keyBytes.end());
    auto buffer = fromHex(row.cipher);
    const auto plain = fromHex(row.plain);

    DesCipher cipher;
    // The length is a count of 8-byte blocks, so a 16-byte buffer passes 2.
    ASSERT_EQ(cipher.decrypt(key.c_str(), buffer.data(), static_cast<int>(buffer.size() / 8)), 1);
    EXPECT_EQ(buffer, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Fips46, DesKnownAnswer,
    ::testing::Values(
        // The worked example of the standard's usual walk-through.
        KnownAnswer{"WorkedExample", "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        // The parity bits play no part: the same key with every low bit flipped.
        KnownAnswer{"ParityBitsIgnored", "123556789ABDDEF0", "0123456789ABCDEF",
                    "85E813540F0AB405"},
        // ECB: equal plain blocks give equal cipher blocks, no chaining.
        KnownAnswer{"BlocksWithoutChaining", "133457799BBCDFF1", "0123456789ABCDEF0123456789ABCDEF",
                    "85E813540F0AB40585E813540F0AB405"},
        // A weak key still deciphers (all subkeys equal: DES is its own inverse).
        KnownAnswer{"WeakKey", "0101010101010101", "95F8A5E5DD31D900", "8000000000000000"}),
    [](const ::testing::TestParamInfo<KnownAnswer>& info) { return std::string(info.param.name); });

TEST(DesCipher, RefusesANullBufferAndCountsBelowOneWithoutTouchingAnything) {
    unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DesCipher cipher;
    // Each refusal has one bad argument and otherwise valid ones, so it can be put down to that
    // argument.
    EXPECT_EQ(cipher.decrypt("key", nullptr, 1), 0);
    EXPECT_EQ(cipher.decrypt("key", block, 0), 0);
    EXPECT_EQ(cipher.decrypt("key", block, -3), 0);
    EXPECT_EQ(cipher.decrypt(nullptr, block, 1), 0);
    EXPECT_EQ(std::memcmp(block, before, 8), 0);
}

TEST(DesCipher, OnlyTheFirstEightBytesOfTheKeyTextCount) {
    const QByteArray plain("abcdefgh12345678");
    QByteArray a = mp::test::encipherDescription(plain, "SameHeadTailOne");
    QByteArray b = a;
    DesCipher cipher;
    // Both key texts begin with the eight bytes "SameHead" and differ after that, so the second
    // one must decipher what the first enciphered.
    ASSERT_EQ(cipher.decrypt("SameHeadTailTwo!", reinterpret_cast<unsigned char*>(b.data()), 2), 1);
    EXPECT_EQ(b, plain);
}

} // namespace
