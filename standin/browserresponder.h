#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace standin {

// Answers SQL Server Browser requests on UDP 127.0.0.1:1434 so that a client can find
// the TCP port of `host\INSTANCE`. Requests: 0x02/0x03 (all instances) and 0x04 followed
// by an instance name; the answer is 0x05, a two-byte length and "key;value;" pairs.
class BrowserResponder {
public:
    BrowserResponder(std::string instanceName, uint16_t tcpPort, int stopFd); // throws
    ~BrowserResponder();
    BrowserResponder(const BrowserResponder &) = delete;
    BrowserResponder &operator=(const BrowserResponder &) = delete;

private:
    void serve();

    std::string m_instance;
    uint16_t m_tcpPort;
    int m_stopFd;
    int m_fd = -1;
    std::thread m_thread;
};

// The reply to one request datagram, or empty when the request is not for us.
std::vector<uint8_t> browserReply(const std::vector<uint8_t> &request, const std::string &instance,
                                  uint16_t tcpPort);

} // namespace standin
