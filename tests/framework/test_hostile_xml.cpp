// Hostile XML through every way it reaches the parser: an update answer, a reseller file
// and a description file. Each must be refused without a crash, a stack overflow or an
// expansion beyond the size limit; an ordinary text must still be read by all three.
#include "FwApplicationUpdate.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwTestKit.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTextCodec>

#include <functional>

namespace {

using mp::test::FwLayout;
using mp::test::HttpAnswer;
using mp::test::HttpTestServer;

// Milliseconds. The wait ends as soon as the signal arrives, so the full time is spent only when
// no signal comes.
constexpr int kWaitMs = 20000;

// nested(2) gives "<a><a></a></a>", which is well formed, so depth alone is the reason to refuse
// it. Each level takes 7 bytes: 100000 levels make 700000 bytes of 8-bit text, less than the 1 MiB
// used by the row about size.
QByteArray nested(int levels) {
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// Converts without a state, so the UTF-16 codec writes its byte-order mark. The codec name must be
// one that Qt knows, because the lookup result is used directly.
QByteArray inCodec(const char* codec, const QByteArray& utf8) {
    return QTextCodec::codecForName(codec)->fromUnicode(QString::fromUtf8(utf8));
}

// Codecs that write a byte-order mark by default are asked not to.
QByteArray withoutMark(const char* codec, const QByteArray& utf8) {
    // The flag travels in the converter state, which the codec also updates while it works, so
    // each call starts with a new one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = QString::fromUtf8(utf8);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

// A root named U+4E22, whose UTF-16 form holds the byte of '"': read as 8-bit text, the
// tag opens a quotation that hides the nesting inside.
QByteArray quoteByteRoot(const QByteArray& inner) {
    // The three escaped bytes are the UTF-8 form of the character. In UTF-16 it becomes the bytes
    // 4E 22, and 22 is the quotation mark.
    return "<\xE4\xB8\xA2>" + inner + "</\xE4\xB8\xA2>";
}

// The head value must stay equal to the version that updateAnswerRead expects, since the ordinary
// rows and all encoding rows build on this text.
const QByteArray kOrdinary = "<r available=\"1\"><version head=\"9.0\"/></r>";

// The bytes come from a function, so the large texts are built when their test runs and not while
// the tests are being registered.
struct HostileRow {
    const char* name;
    std::function<QByteArray()> bytes;
    bool read; // the ordinary rows
};

// GoogleTest finds this function through the namespace of HostileRow and prints the name in place
// of a dump of the object's bytes.
void PrintTo(const HostileRow& row, std::ostream* os) {
    *os << row.name;
}

// The three readers, each on a fresh layout of its own files.
class XmlReaders : public ::testing::Test {
protected:
    // The server has to listen before updateAnswerRead asks for its address. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        layout.mkdir(QStringLiteral("language/en"));
        ASSERT_TRUE(server.listen());
    }

    // Whether the update check took the answer for an offer.
    bool updateAnswerRead(const QByteArray& answer) {
        // The address for the update check is taken from the product description, so the
        // description must be parsed before the check starts.
        FwProductInfo::instance()->parseProductInfoContent(
            QStringLiteral("<R><Product><Name>P</Name><UpdateUrl>%1</UpdateUrl></Product></R>")
                .arg(server.url(QStringLiteral("/u")).toString()));
        server.enqueue(HttpAnswer::withBody(answer));
        // Declared before the updater, so it is destroyed after the updater that was given its
        // address.
        QNetworkAccessManager nam;
        FwApplicationUpdate updater;
        updater.setNetworkAccessManager(&nam);
        // Attached before the check begins, so that no result can be emitted unseen.
        QSignalSpy result(&updater, &FwApplicationUpdate::appUpdateCheckResult);
        QString reason;
        EXPECT_TRUE(updater.checkApplicationUpdate(reason));
        EXPECT_TRUE(result.wait(kWaitMs));
        // EXPECT does not leave the function; this guard keeps at(0) from reading an empty list
        // when the signal did not come.
        if (result.count() != 1)
            return false;
        // A refusal must carry exactly this message. A check that fails with another text, for
        // example because the connection broke, therefore does not pass as a refusal.
        if (!result.at(0).at(0).toBool()) {
            EXPECT_EQ(result.at(0).at(1).toString(), QStringLiteral("Server response error."));
            return false;
        }
        EXPECT_EQ(updater.newVersion(), QStringLiteral("9.0"));
        return true;
    }

    // The file is written first and the singletons are released afterwards, so the objects used
    // next are created with the new file in place.
    bool resellerFileRead(const QByteArray& bytes) {
        layout.write(QStringLiteral("product/affiliate.xml"), bytes);
        FwLayout::releaseSingletons();
        return FwProductInfo::instance()->parseAffiliateInfoContent(
            FwResourceMgr::instance()->affiliateInfoContent());
    }

    // Follows the same order as resellerFileRead but goes through product.xml and the product
    // parser.
    bool descriptionFileRead(const QByteArray& bytes) {
        layout.write(QStringLiteral("product/product.xml"), bytes);
        FwLayout::releaseSingletons();
        return FwProductInfo::instance()->parseProductInfoContent(
            FwResourceMgr::instance()->productInfoContent());
    }

    FwLayout layout;
    HttpTestServer server;
};

class HostileXml : public XmlReaders, public ::testing::WithParamInterface<HostileRow> {};

TEST_P(HostileXml, IsRefusedByEveryReaderWhileAnOrdinaryTextIsRead) {
    // Built once, so all three readers get identical bytes. Each check names its reader, and a
    // failure in one does not stop the others.
    const QByteArray bytes = GetParam().bytes();
    const bool read = GetParam().read;
    EXPECT_EQ(updateAnswerRead(bytes), read) << "update answer";
    EXPECT_EQ(resellerFileRead(bytes), read) << "reseller file";
    EXPECT_EQ(descriptionFileRead(bytes), read) << "description file";
}

// The last argument turns the row name into the test name, so names must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileXml,
    ::testing::Values(
        HostileRow{"Ordinary", [] { return kOrdinary; }, true},
        HostileRow{"OrdinaryWithDeclarationAndMark",
                   [] { return "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + kOrdinary; }, true},
        HostileRow{"DeepNesting", [] { return "<r>" + nested(100000) + "</r>"; }, false},
        HostileRow{"NestingInsideAnEntityValue",
                   [] { return "<!DOCTYPE r [<!ENTITY e \"" + nested(100000) + "\">]><r>&e;</r>"; },
                   false},
        HostileRow{"QuoteInAProcessingInstructionOfTheDoctype",
                   [] { return "<!DOCTYPE r [<?x '?>]><r>" + nested(100000) + "</r>"; }, false},
        HostileRow{"Utf16LittleEndianWithoutMark",
                   [] { return withoutMark("UTF-16LE", quoteByteRoot(nested(100000))); }, false},
        HostileRow{"Utf16BigEndianWithoutMark",
                   [] { return withoutMark("UTF-16BE", quoteByteRoot(nested(100000))); }, false},
        HostileRow{"EntitiesThatExpandFarBeyondTheText",
                   [] {
                       // About 28 KB of text stands for 16384 * 4000 = 65536000 characters once
                       // the entities are expanded, so a look at the input size alone would not
                       // catch it.
                       return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(16384, 'x') + "\">]><r>" +
                              QByteArray("&e;").repeated(4000) + "</r>";
                   },
                   false},
        HostileRow{"EntityFromAnotherFile",
                   [] {
                       return QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
                                         "<r>&e;</r>");
                   },
                   false},
        HostileRow{"UndeclaredEntity", [] { return QByteArray("<r>&e;</r>"); }, false},
        HostileRow{"EmptyDoctype", [] { return "<!DOCTYPE r>" + kOrdinary; }, false},
        HostileRow{"LargerThanTheLimit",
                   [] { return "<r>" + QByteArray(1024 * 1024, ' ') + "</r>"; }, false}),
    [](const ::testing::TestParamInfo<HostileRow>& info) { return std::string(info.param.name); });

struct EncodingRow {
    const char* name;
    std::function<QByteArray()> bytes;
};

class UpdateAnswerEncoding : public XmlReaders,
                             public ::testing::WithParamInterface<EncodingRow> {};

// The answer is decoded the way an XML parser reads it, so every one of these is an offer.
TEST_P(UpdateAnswerEncoding, IsDecodedAsTheParserReadsIt) {
    // A true result also means that the version came out as 9.0, because updateAnswerRead checks
    // it.
    EXPECT_TRUE(updateAnswerRead(GetParam().bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateAnswerEncoding,
    ::testing::Values(
        EncodingRow{"Utf16LittleEndianWithoutMark",
                    [] { return withoutMark("UTF-16LE", kOrdinary); }},
        EncodingRow{"Utf16BigEndianWithoutMark", [] { return withoutMark("UTF-16BE", kOrdinary); }},
        EncodingRow{"Utf16WithMark", [] { return inCodec("UTF-16", kOrdinary); }},
        EncodingRow{"Utf32WithoutMark", [] { return withoutMark("UTF-32LE", kOrdinary); }},
        EncodingRow{"DeclaredLatin1",
                    [] {
                        // The byte E9 is a letter in ISO-8859-1, but followed by a blank it is
                        // malformed UTF-8. Decoding that ignored the declaration would therefore
                        // stumble over the comment.
                        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kOrdinary +
                               "<!-- \xE9 -->";
                    }}),
    [](const ::testing::TestParamInfo<EncodingRow>& info) { return std::string(info.param.name); });

} // namespace
