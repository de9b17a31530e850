#pragma once

#include "tdstokens.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// What the server needs from a client's LOGIN7 message.
struct Login7 {
    uint32_t tdsVersion = 0;
    uint32_t packetSize = 0;
    bool integratedSecurity = false;
    std::string hostName;
    std::string userName;
    std::string password;
    std::string appName;
    std::string serverName;
    std::string language;
    std::string database;
};

// Throws ProtocolError for anything that does not add up (lengths, offsets, odd sizes).
Login7 parseLogin7(const std::vector<uint8_t> &payload);

// Undoes the client's password scrambling: XOR 0xA5, then swap the nibbles of each byte.
std::u16string unscramblePassword(const uint8_t *bytes, size_t byteCount);

// Checks a PRELOGIN option table and builds our answer: encryption not supported.
void checkPrelogin(const std::vector<uint8_t> &payload);
std::vector<uint8_t> preloginResponse();

} // namespace standin
