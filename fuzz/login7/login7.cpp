// The stand-in's PRELOGIN and LOGIN7 parsers on any message body a client could send.
#include "standin/loginpackets.h"
#include "standin/tdschannel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    try {
        standin::checkPrelogin(payload);
    } catch (const standin::ProtocolError &) {
    }
    try {
        const standin::Login7 login = standin::parseLogin7(payload);
        if (login.userName.size() > size * 2 || login.password.size() > size * 2)
            __builtin_trap();
    } catch (const standin::ProtocolError &) {
    }
    return 0;
}
