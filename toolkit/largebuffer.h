#pragma once

#include <QtGlobal>

namespace toolkit {

// Asks the system to back [data, data + bytes) with large memory pages, before the buffer is
// first written. A fresh page costs a fault on its first write; for a buffer of many megabytes
// (a script's text, its batch) those faults cost more than the writing itself, most of all in
// a virtual machine, and a large page takes the fault of 512 small ones. Advice only: a
// buffer under a few megabytes, a system without large pages, or a refusal leaves everything
// as it was. Linux only; elsewhere it does nothing.
void adviseLargeBuffer(void *data, qint64 bytes);

} // namespace toolkit
