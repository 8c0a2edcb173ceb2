// Helpers of the framework's web requests.
#include "FwWebRequest.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct MaskRow {
    const char* name;
    const char* address;
    const char* masked;
};

class MaskedAddress : public ::testing::TestWithParam<MaskRow> {};

TEST_P(MaskedAddress, HidesUserAndPasswordOfAnythingThatLooksLikeAnAddress) {
    EXPECT_EQ(fw::maskedAddress(QString::fromUtf8(GetParam().address)).toStdString(),
              GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MaskedAddress,
    ::testing::Values(
        MaskRow{"UserAndPassword", "http://reseller:s3cr3t@count.example/c?x=1",
                "http://***@count.example/c?x=1"},
        MaskRow{"UserOnly", "https://reseller@count.example", "https://***@count.example"},
        MaskRow{"PortOutOfRange", "http://reseller:s3cr3t@count.example:70000/c",
                "http://***@count.example:70000/c"},
        MaskRow{"BlankInTheHost", "http://reseller:s3cr3t@count example/c",
                "http://***@count example/c"},
        MaskRow{"AtSignInThePassword", "http://u:p@ss@count.example/", "http://***@count.example/"},
        MaskRow{"AtSignOnlyInThePath", "http://count.example/a@b?c=d@e",
                "http://count.example/a@b?c=d@e"},
        MaskRow{"TwoAddressesInOneLine", "from ftp://a:b@x/ to http://c:d@y:0x/z",
                "from ftp://***@x/ to http://***@y:0x/z"},
        MaskRow{"NoUserInformation", "http://count.example:8080/c", "http://count.example:8080/c"},
        MaskRow{"NotAnAddress", "plain text: 12@34", "plain text: 12@34"},
        MaskRow{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<MaskRow>& info) { return std::string(info.param.name); });

} // namespace
