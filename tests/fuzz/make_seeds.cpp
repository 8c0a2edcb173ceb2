// Writes the seeds that cannot live in the repository as text: enciphered description
// files, so that the fuzzer starts past the decipher and reaches the parser.
//   usage: fuzz_make_seeds <key text> <output folder>

#include <nettle/des.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static bool writeEnciphered(const char* key, const std::string& path, const std::string& text) {
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key));
    std::vector<uint8_t> block(text.begin(), text.end());
    block.resize((block.size() + 7) / 8 * 8, 0);
    des_encrypt(&ctx, block.size(), block.data(), block.data());
    std::vector<uint8_t> seed(1, 0); // mode byte: the enciphered description
    seed.insert(seed.end(), block.begin(), block.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(seed.data(), 1, seed.size(), f) == seed.size();
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
    if (argc != 3 || std::strlen(argv[1]) < 8)
        return 2;
    const std::string dir = argv[2];
    const bool ok =
        writeEnciphered(argv[1], dir + "/info_product",
                        "<Info><Company name=\"Co\" fullname=\"Company\"/><Product name=\"P\" "
                        "nativename=\"Prod\" version=\"1.0\"/></Info>") &&
        writeEnciphered(argv[1], dir + "/info_doctype",
                        "<!DOCTYPE r [<!ENTITY e \"x\">]><Info>&e;</Info>");
    return ok ? 0 : 1;
}
