// The framework's XML readers: description, extension and reseller texts, and the raw
// bytes of a server answer, as bytes and as strings in the encodings they arrive in.

#include "FuzzQtKit.h"
#include "FwAffiliateInfo.h"
#include "FwXmlUtil.h"

#include <QByteArray>
#include <QDomDocument>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (2 << 20))
        return 0;
    fuzzkit::QtWorld& world = fuzzkit::QtWorld::get();
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    // The text as a file reader or as a network answer would decode it.
    const QString text =
        (data[0] & 0x80)
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)
            : QString::fromUtf8(bytes);
    switch (data[0] & 0x7f) {
    case 0: {
        QDomDocument doc;
        fwxml::setContent(doc, bytes);
        break;
    }
    case 1: {
        QDomDocument doc;
        fwxml::setContent(doc, text);
        break;
    }
    case 2:
        FwProductInfo::instance()->parseProductInfoContent(text);
        break;
    case 3:
        FwProductInfo::instance()->parseProductExtendInfoContent(text);
        break;
    case 4:
        FwAffiliateInfo::instance()->parseAffiliateInfo(text);
        FwAffiliateInfo::release();
        break;
    default:
        FwProductInfo::instance()->parseAffiliateInfoContent(text);
        break;
    }
    world.resetSingletons();
    return 0;
}
