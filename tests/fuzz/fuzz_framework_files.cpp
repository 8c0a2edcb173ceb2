// Files the framework reads at start: the enciphered description (deciphered, then
// parsed), skin style sheets with their "{{N}}" scaling, and resource files, which must
// pass the structure check before the toolkit may register and walk them.

#include "FuzzQtKit.h"

#include "FwResourceFile.h"

#include <QDirIterator>
#include <QFile>
#include <QResource>
#include <cstdint>

namespace {
// The scaling step is the resource manager's own, reached the way its subclasses do.
struct SkinSteps : FwResourceMgr {
    using FwResourceMgr::fitUserScreen;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20))
        return 0;
    fuzzkit::QtWorld& world = fuzzkit::QtWorld::get();
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0: {
        QFile info(world.appDir() + QStringLiteral("/product/product.info"));
        if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        info.write(bytes);
        info.close();
        world.resetSingletons();
        FwProductInfo::instance()->parseProductInfoContent(
            FwResourceMgr::instance()->productInfoContent());
        info.remove();
        break;
    }
    case 2: {
        if (!fw::resourceFileFault(bytes).isEmpty())
            break;
        // What passed the check is registered and read whole, as a skin lookup would.
        const auto* tree = reinterpret_cast<const uchar*>(bytes.constData());
        const QString root = QStringLiteral("/fuzz");
        if (!QResource::registerResource(tree, root))
            break;
        QDirIterator it(QStringLiteral(":/fuzz"), QDir::AllEntries | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }
        QResource::unregisterResource(tree, root);
        break;
    }
    default: {
        const double scale = 0.25 * (1 + (data[0] / 3) % 16);
        SkinSteps::fitUserScreen(QString::fromUtf8(bytes), scale);
        break;
    }
    }
    world.resetSingletons();
    return 0;
}
