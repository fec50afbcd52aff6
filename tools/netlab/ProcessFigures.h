#pragma once

#include <QtGlobal>

// What the kernel says a process uses, for the tests and benchmarks that watch the service.
namespace netlab {

// Resident memory of a process, in KiB; -1 when it cannot be read.
qint64 residentKiB(qint64 pid);

} // namespace netlab
