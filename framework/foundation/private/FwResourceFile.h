#pragma once

// Binary resource files checked before the toolkit sees them; not part of the library's
// interface. The toolkit trusts every offset in a registered file, so one damaged byte can
// make its lookups read far outside the file.

#include <QByteArray>
#include <QString>

namespace fw {

// Why the bytes are no sound resource file (header, tree, names or data reaching outside
// the file, a tree that is no tree); empty when their structure is sound.
QString resourceFileFault(const uchar* bytes, qint64 size);
QString resourceFileFault(const QByteArray& bytes);
// Registers the file under root when its structure is sound; a file that fails is not
// registered and gets a log line. True when registered.
bool registerResourceFile(const QString& path, const QString& root);

} // namespace fw
