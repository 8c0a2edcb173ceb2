#include "FwResourceFile.h"

#include "FwLog.h"

#include <QFile>
#include <QResource>

#include <vector>

namespace fw {

namespace {

// The layout written by the resource compiler: a header of magic, format version and the
// offsets of the tree, the data and the names (version 3 adds a flags word); a tree of
// fixed-size nodes, node 0 the root; names as a 16-bit length, a 32-bit hash and UTF-16
// characters; data as a 32-bit size and the bytes. All numbers are big-endian.
constexpr quint16 kCompressed = 0x01;
constexpr quint16 kDirectory = 0x02;

class Reader {
public:
    Reader(const uchar* bytes, qint64 size) : m_bytes(bytes), m_size(size) {}

    bool inside(qint64 at, qint64 length) const {
        return at >= 0 && length >= 0 && at <= m_size && length <= m_size - at;
    }
    quint32 be32(qint64 at) const {
        return quint32(m_bytes[at]) << 24 | quint32(m_bytes[at + 1]) << 16 |
               quint32(m_bytes[at + 2]) << 8 | quint32(m_bytes[at + 3]);
    }
    quint16 be16(qint64 at) const { return quint16(m_bytes[at] << 8 | m_bytes[at + 1]); }
    qint64 size() const { return m_size; }
    // A name that a path can hold as one step: not empty, ".", ".." and without "/" or NUL;
    // anything else would make a walk of the folders go round or leave the file's tree.
    bool isPathComponent(qint64 at, int length) const {
        if (length == 0)
            return false;
        bool dots = length <= 2;
        for (int i = 0; i < length; ++i) {
            const quint16 c = be16(at + 2 * i);
            if (c == 0 || c == '/')
                return false;
            dots = dots && c == '.';
        }
        return !dots;
    }

private:
    const uchar* m_bytes;
    qint64 m_size;
};

} // namespace

QString resourceFileFault(const uchar* bytes, qint64 size) {
    const Reader r(bytes, size);
    if (!bytes || !r.inside(0, 20))
        return QStringLiteral("shorter than its header");
    if (r.be32(0) != 0x71726573u) // "qres"
        return QStringLiteral("no resource file");
    const quint32 version = r.be32(4);
    if (version < 1 || version > 3)
        return QStringLiteral("unknown format version %1").arg(version);
    if (version >= 3 && !r.inside(0, 24))
        return QStringLiteral("shorter than its header");
    const qint64 tree = r.be32(8);
    const qint64 data = r.be32(12);
    const qint64 names = r.be32(16);
    const qint64 nodeSize = version >= 2 ? 22 : 14;
    if (!r.inside(tree, nodeSize) || !r.inside(data, 0) || !r.inside(names, 0))
        return QStringLiteral("sections outside the file");
    const qint64 nodeCount = (r.size() - tree) / nodeSize;

    // Every node is reached once from the root: a shared or looping node would make any
    // walk of the folders endless.
    std::vector<bool> seen(size_t(nodeCount), false);
    std::vector<qint64> pending{0};
    seen[0] = true;
    while (!pending.empty()) {
        const qint64 node = pending.back();
        pending.pop_back();
        const qint64 at = tree + node * nodeSize;
        const quint16 flags = r.be16(at + 4);
        if (node == 0 && !(flags & kDirectory))
            return QStringLiteral("root is no folder");
        if (node != 0) {
            const qint64 name = names + r.be32(at);
            if (!r.inside(name, 6) || !r.inside(name + 6, qint64(r.be16(name)) * 2))
                return QStringLiteral("name of node %1 outside the file").arg(node);
            if (!r.isPathComponent(name + 6, r.be16(name)))
                return QStringLiteral("name of node %1 is no file name").arg(node);
        }
        if (flags & kDirectory) {
            const qint64 count = r.be32(at + 6);
            const qint64 first = r.be32(at + 10);
            if (count > nodeCount || first > nodeCount - count)
                return QStringLiteral("children of node %1 outside the tree").arg(node);
            for (qint64 child = first; child < first + count; ++child) {
                if (seen[size_t(child)])
                    return QStringLiteral("node %1 reached twice").arg(child);
                seen[size_t(child)] = true;
                pending.push_back(child);
            }
        } else {
            const qint64 blob = data + r.be32(at + 10);
            if (!r.inside(blob, 4) || !r.inside(blob + 4, r.be32(blob)))
                return QStringLiteral("data of node %1 outside the file").arg(node);
            // Compressed data starts with its expanded size, which is allocated at once:
            // it cannot pass what deflate can reach (about 1032 to 1).
            if ((flags & kCompressed) &&
                (r.be32(blob) < 4 || r.be32(blob + 4) > (qint64(r.be32(blob)) - 4) * 1032 + 64))
                return QStringLiteral("compressed data of node %1 is damaged").arg(node);
        }
    }
    return QString();
}

QString resourceFileFault(const QByteArray& bytes) {
    return resourceFileFault(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

bool registerResourceFile(const QString& path, const QString& root) {
    QFile file(path);
    QString fault;
    if (!file.open(QIODevice::ReadOnly)) {
        fault = file.errorString();
    } else {
        const qint64 size = file.size();
        const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
        fault = bytes ? resourceFileFault(bytes, size) : QStringLiteral("cannot be read");
    }
    if (!fault.isEmpty()) {
        qCWarning(fwLog, "resource file skipped: %s: %s", qUtf8Printable(path),
                  qUtf8Printable(fault));
        return false;
    }
    if (!QResource::registerResource(path, root)) {
        qCWarning(fwLog, "resource file not registered: %s", qUtf8Printable(path));
        return false;
    }
    return true;
}

} // namespace fw
