// A libmodbus client and raw-socket helpers for the Modbus device's tests,
// and the engine started with the device on a port of this process's own.
#pragma once

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace mbtest {

// Test programs run in parallel (ctest -j), each on ports of its own:
// ZELK_TEST_PORT_BASE when set, else a base derived from the process id.
inline int basePort()
{
    if (const char* base = std::getenv("ZELK_TEST_PORT_BASE"))
        return std::atoi(base);
    return 20000 + static_cast<int>(getpid() % 2000) * 16;
}

class Client {
public:
    explicit Client(int port)
    {
        m_ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_response_timeout(m_ctx, 2, 0);
        if (modbus_connect(m_ctx) != 0) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
    }
    ~Client()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    explicit operator bool() const { return m_ctx != nullptr; }
    modbus_t* get() const { return m_ctx; }

    // A request of our own making (unit id and PDU); the reply's PDU, or
    // nothing when none came.
    std::vector<std::uint8_t> raw(const std::vector<std::uint8_t>& pdu, std::uint8_t unit = 1)
    {
        std::vector<std::uint8_t> request{unit};
        request.insert(request.end(), pdu.begin(), pdu.end());
        if (modbus_send_raw_request(m_ctx, request.data(), static_cast<int>(request.size())) < 0)
            return {};
        std::uint8_t reply[MODBUS_TCP_MAX_ADU_LENGTH];
        const int n = modbus_receive_confirmation(m_ctx, reply);
        if (n < 8)
            return {};
        return std::vector<std::uint8_t>(reply + 7, reply + n);
    }

    // Floats high word first, as the device packs them by default.
    bool writeFloat(int address, float v)
    {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        const std::uint16_t regs[2] = {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits)};
        return modbus_write_registers(m_ctx, address, 2, regs) == 2;
    }
    // NaN when the read fails.
    float readInputFloat(int address)
    {
        std::uint16_t regs[2];
        if (modbus_read_input_registers(m_ctx, address, 2, regs) != 2)
            return std::numeric_limits<float>::quiet_NaN();
        return std::bit_cast<float>((std::uint32_t{regs[0]} << 16) | regs[1]);
    }
    // AO0..AO7, step count, run time, read in one request.
    struct Outputs {
        float Ao[8];
        std::uint32_t Steps;
        float Time;
        bool Ok;
    };
    Outputs readOutputs()
    {
        Outputs out{};
        std::uint16_t r[20];
        out.Ok = modbus_read_input_registers(m_ctx, 0, 20, r) == 20;
        for (int k = 0; k < 8; ++k)
            out.Ao[k] = std::bit_cast<float>((std::uint32_t{r[2 * k]} << 16) | r[2 * k + 1]);
        out.Steps = (std::uint32_t{r[16]} << 16) | r[17];
        out.Time = std::bit_cast<float>((std::uint32_t{r[18]} << 16) | r[19]);
        return out;
    }

private:
    modbus_t* m_ctx = nullptr;
};

// A plain TCP connection, for frames no client library would send; -1 on failure.
inline int rawSocket(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// What came back within timeoutMs: the bytes, and whether the server closed.
struct RawReply {
    std::vector<std::uint8_t> Bytes;
    bool Closed = false;
};

inline RawReply rawExchange(int fd, const std::vector<std::uint8_t>& bytes, int timeoutMs)
{
    RawReply reply;
    if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        reply.Closed = true;
        return reply;
    }
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return reply;
        std::uint8_t buf[512];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            reply.Closed = true;
            return reply;
        }
        reply.Bytes.insert(reply.Bytes.end(), buf, buf + n);
        timeoutMs = 50; // the rest of a reply comes at once
    }
}

} // namespace mbtest
