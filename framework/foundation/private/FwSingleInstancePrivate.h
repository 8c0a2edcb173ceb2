#pragma once

// The pieces of the single-instance check that tests reach; not part of the library's
// interface.

#include <QString>

namespace fw {

// The local socket path limit of the system (sun_path without its terminating zero).
constexpr int kMaxSocketPathBytes = 107;

// The folder of the lock file and the socket: the runtime folder when only this user can
// enter it, else a folder of this user's own under the temporary folder, made when
// missing; empty when neither can be had (the one under the temporary folder belongs to
// someone else or is open to others).
QString instanceFolder();
// True when the process at the other end of the connected local socket runs as this user.
bool peerIsThisUser(qintptr descriptor);
// Asks the instance listening at the path to show its window; true once it said so. A
// listener of another user is not asked.
bool askRunningInstanceToShow(const QString& serverPath);

} // namespace fw
