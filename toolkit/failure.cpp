#include "toolkit/failure.h"

namespace toolkit {

// Keeps UTF-8 bytes next to the message, so what() returns a pointer that lives as long as the
// object.
Failure::Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

} // namespace toolkit
