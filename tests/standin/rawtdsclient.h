#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A deliberately simple TDS client on a raw socket, for feeding the stand-in what a real
// driver never sends: garbage, truncated or oversized packets, SSPI logins, vanishing.
class RawTdsClient {
public:
    struct Token {
        uint8_t type = 0;
        int32_t number = 0;      // ERROR / INFO
        std::u16string text;     // ERROR / INFO
        uint16_t doneStatus = 0; // DONE
    };

    RawTdsClient() = default;
    ~RawTdsClient();
    RawTdsClient(const RawTdsClient &) = delete;
    RawTdsClient &operator=(const RawTdsClient &) = delete;

    bool connect(uint16_t port);
    void close();
    bool sendRaw(const std::vector<uint8_t> &bytes);
    // Sends `payload` as one message of `type`, split in packets of `packetSize`.
    bool sendMessage(uint8_t type, const std::vector<uint8_t> &payload, size_t packetSize = 4096);
    // Reads one whole reply message; false on time-out or when the server closed.
    bool readMessage(std::vector<uint8_t> &payload,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The bytes waiting to be read once some arrive (left unread), or none on time-out.
    std::vector<uint8_t> peekArrived(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True when the connection is open and nothing waits to be read.
    bool isOpenAndQuiet();
    // True when the server closes the connection within `timeout`.
    bool waitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // PRELOGIN, then LOGIN7; returns the tokens of the login reply.
    std::vector<Token> login(const std::string &user, const std::string &password,
                             const std::string &database = {}, bool integrated = false);

    static std::vector<uint8_t> preloginPayload();
    static std::vector<uint8_t> login7Payload(const std::string &user, const std::string &password,
                                              const std::string &database, bool integrated);
    static std::vector<uint8_t> batchPayload(const std::u16string &text);
    // Tokens of a reply made only of ENVCHANGE, INFO, ERROR, LOGINACK and DONE.
    static std::vector<Token> parseSimpleTokens(const std::vector<uint8_t> &payload);

private:
    int m_fd = -1;
};
