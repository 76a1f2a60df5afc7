#include "simengine/devices/modbus_device.h"

#include "simengine/devices/register_image.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace plexa {

// ---- settings -------------------------------------------------------------

std::string ModbusSettings::listenText() const
{
    return Address + ":" + std::to_string(Port);
}

bool ModbusSettings::loopback() const
{
    in_addr a{};
    return inet_pton(AF_INET, Address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// ---- the server -------------------------------------------------------------

namespace {

constexpr int HeaderLength = 7; // MBAP: transaction, protocol, length, unit id
constexpr int ExceptionReplyLength = HeaderLength + 2;
constexpr int MaxMbapLength = 254; // unit id and a PDU of at most 253 bytes
constexpr int FrameTimeoutMs = 250; // for the rest of a frame once it has begun

bool supported(std::uint8_t function)
{
    switch (function) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS:
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
    case MODBUS_FC_MASK_WRITE_REGISTER:
    case MODBUS_FC_WRITE_AND_READ_REGISTERS:
        return true;
    default:
        return false;
    }
}

int word(const std::uint8_t* pdu, int at)
{
    return (pdu[at] << 8) | pdu[at + 1];
}

bool countWithin(int count, int limit)
{
    return count >= 1 && count <= limit;
}

// The item counts within the protocol's limits and the byte count of a
// multiple write matching its item count. The library answers a bad count
// only after sleeping its response timeout and then flushes the socket,
// dropping the requests behind it; a bad byte count it would fill from
// stale buffer bytes.
bool countsValid(const std::uint8_t* pdu)
{
    switch (pdu[0]) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS: return countWithin(word(pdu, 3), MODBUS_MAX_READ_BITS);
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS: return countWithin(word(pdu, 3), MODBUS_MAX_READ_REGISTERS);
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
        return countWithin(word(pdu, 3), MODBUS_MAX_WRITE_BITS) && pdu[5] == (word(pdu, 3) + 7) / 8;
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
        return countWithin(word(pdu, 3), MODBUS_MAX_WRITE_REGISTERS) && pdu[5] == 2 * word(pdu, 3);
    case MODBUS_FC_WRITE_AND_READ_REGISTERS:
        return countWithin(word(pdu, 3), MODBUS_MAX_WR_READ_REGISTERS) &&
               countWithin(word(pdu, 7), MODBUS_MAX_WR_WRITE_REGISTERS) && pdu[9] == 2 * word(pdu, 7);
    default: return true;
    }
}

// What a well-formed write changes.
struct Touched {
    bool Writes = false;
    bool ReadsFirst = false; // the new value depends on the old one
    int FirstCoil = 0, LastCoil = -1;
    int FirstRegister = 0, LastRegister = -1;
};

Touched touchedBy(const std::uint8_t* pdu)
{
    Touched t;
    const auto registers = [&t](int first, int count) {
        t.Writes = true;
        t.FirstRegister = first;
        t.LastRegister = first + count - 1;
    };
    const auto coils = [&t](int first, int count) {
        t.Writes = true;
        t.FirstCoil = first;
        t.LastCoil = first + count - 1;
    };
    switch (pdu[0]) {
    case MODBUS_FC_WRITE_SINGLE_COIL: coils(word(pdu, 1), 1); break;
    case MODBUS_FC_WRITE_MULTIPLE_COILS: coils(word(pdu, 1), word(pdu, 3)); break;
    case MODBUS_FC_WRITE_SINGLE_REGISTER: registers(word(pdu, 1), 1); break;
    case MODBUS_FC_MASK_WRITE_REGISTER:
        registers(word(pdu, 1), 1);
        t.ReadsFirst = true;
        break;
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: registers(word(pdu, 1), word(pdu, 3)); break;
    case MODBUS_FC_WRITE_AND_READ_REGISTERS: registers(word(pdu, 5), word(pdu, 7)); break;
    default: break;
    }
    return t;
}

void setOption(int fd, int level, int option, int value)
{
    setsockopt(fd, level, option, &value, sizeof value);
}

// Reads and drops n bytes that the library left of a frame it does not parse.
bool discard(int fd, int n)
{
    std::uint8_t junk[MaxMbapLength];
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, FrameTimeoutMs) <= 0)
            return false;
        const ssize_t got = recv(fd, junk, static_cast<std::size_t>(n), 0);
        if (got <= 0)
            return false;
        n -= static_cast<int>(got);
    }
    return true;
}

} // namespace

struct ModbusDevice::Impl {
    struct Client {
        std::thread Thread;
        int Fd = -1; // under clientsMutex; -1 once the thread closes it
        std::atomic<bool> Done{false};
        bool Used = false; // the accept thread's
    };

    explicit Impl(const ModbusSettings& s) : settings(s) {}

    ~Impl()
    {
        stop();
        if (listenFd >= 0)
            close(listenFd);
        if (wakeFd >= 0)
            close(wakeFd);
        if (map)
            modbus_mapping_free(map);
        if (listenCtx)
            modbus_free(listenCtx);
    }

    Status listen()
    {
        if (acceptThread.joinable())
            return {};
        listenCtx = modbus_new_tcp(settings.Address.c_str(), settings.Port);
        map = modbus_mapping_new(modbusmap::Coils, modbusmap::DiscreteInputs, modbusmap::HoldingRegisters,
                                 modbusmap::InputRegisters);
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (!listenCtx || !map || wakeFd < 0)
            return because(std::strerror(errno));
        listenFd = modbus_tcp_listen(listenCtx, 16);
        if (listenFd < 0)
            return because(std::strerror(errno));
        fcntl(listenFd, F_SETFL, fcntl(listenFd, F_GETFL) | O_NONBLOCK);
        acceptThread = std::thread([this] { acceptLoop(); });
        return {};
    }

    void stop()
    {
        if (!acceptThread.joinable())
            return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = write(wakeFd, &one, sizeof one);
        acceptThread.join();
        {
            std::lock_guard lock(clientsMutex);
            for (Client& c : clients)
                if (c.Fd >= 0)
                    shutdown(c.Fd, SHUT_RDWR);
        }
        for (Client& c : clients)
            if (c.Used) {
                c.Thread.join();
                c.Used = false;
            }
    }

    void acceptLoop()
    {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                if (faults)
                    faults(because(std::strerror(errno))
                               .under("Modbus server on " + settings.listenText() + " stopped accepting clients"));
                return;
            }
            if (fds[1].revents != 0)
                return;
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: the connection waits in the backlog,
                // so wait a little instead of spinning on it.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    poll(&fds[1], 1, 100);
                continue;
            }
            admit(fd);
        }
    }

    void admit(int fd)
    {
        // The library waits with select(), which cannot watch higher numbers.
        if (fd >= FD_SETSIZE) {
            close(fd);
            return;
        }
        Client* slot = nullptr;
        for (Client& c : clients) {
            if (c.Used && c.Done.load()) {
                c.Thread.join();
                c.Used = false;
            }
            if (!c.Used && !slot)
                slot = &c;
        }
        if (!slot) { // MaxClients connected already
            close(fd);
            return;
        }
        setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
        {
            std::lock_guard lock(clientsMutex);
            slot->Fd = fd;
        }
        slot->Done.store(false);
        slot->Used = true;
        slot->Thread = std::thread([this, slot, fd] { serve(*slot, fd); });
    }

    void serve(Client& client, int fd)
    {
        modbus_t* ctx = modbus_new_tcp(settings.Address.c_str(), settings.Port);
        modbus_mapping_t* own = modbus_mapping_new(modbusmap::Coils, modbusmap::DiscreteInputs,
                                                   modbusmap::HoldingRegisters, modbusmap::InputRegisters);
        if (ctx && own) {
            modbus_set_socket(ctx, fd);
            modbus_set_byte_timeout(ctx, 0, FrameTimeoutMs * 1000);
            std::array<std::uint8_t, MODBUS_TCP_MAX_ADU_LENGTH> request{};
            for (;;) {
                // Fails when the client leaves, stalls mid-frame or sends
                // what cannot be a frame: the connection is closed.
                const int n = modbus_receive(ctx, request.data());
                if (n < 0 || (n > 0 && !answer(ctx, fd, *own, request.data(), n)))
                    break;
            }
        }
        if (own)
            modbus_mapping_free(own);
        if (ctx)
            modbus_free(ctx);
        {
            std::lock_guard lock(clientsMutex);
            client.Fd = -1;
        }
        close(fd);
        client.Done.store(true);
    }

    // False closes the connection: the frame is not Modbus TCP, or the
    // reply could not be sent (a client that does not read its replies).
    bool answer(modbus_t* ctx, int fd, modbus_mapping_t& own, const std::uint8_t* req, int n)
    {
        if (n < HeaderLength + 1)
            return false;
        const int protocol = word(req, 2);
        const int length = word(req, 4);
        const int held = n - 6;
        const std::uint8_t* pdu = req + HeaderLength;
        // Function codes run from 1 to 127; the library would answer one
        // with the top bit set under a wrong code.
        if (protocol != 0 || length < held || length > MaxMbapLength || pdu[0] == 0 || pdu[0] >= 0x80)
            return false;
        if (!supported(pdu[0]))
            return discard(fd, length - held) &&
                   modbus_reply_exception(ctx, req, MODBUS_EXCEPTION_ILLEGAL_FUNCTION) >= 0;
        if (length != held)
            return false;
        if (!countsValid(pdu))
            return modbus_reply_exception(ctx, req, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE) >= 0;

        // A request is answered from the client's own copy of the tables,
        // so the other clients do not wait while its reply is sent; a
        // write is then copied back (a mask write, which reads what it
        // changes, is answered whole under the lock instead).
        const Touched touched = touchedBy(pdu);
        if (!touched.Writes) {
            {
                std::lock_guard lock(mapMutex);
                refreshOutputs();
                copyTables(*map, own);
            }
            return modbus_reply(ctx, req, n, &own) >= 0;
        }
        // A write's reply waits in the socket until the plant can see the
        // write, so no step after the acknowledgement misses it.
        setOption(fd, IPPROTO_TCP, TCP_CORK, 1);
        int sent = 0;
        if (touched.ReadsFirst) {
            // The library changes the shared register itself, so what it
            // changed goes to the plant whether or not the reply went out.
            std::lock_guard lock(mapMutex);
            refreshOutputs();
            const int r = touched.FirstRegister;
            const bool inMap = r < modbusmap::HoldingRegisters;
            const std::uint16_t before = inMap ? map->tab_registers[r] : 0;
            sent = modbus_reply(ctx, req, n, map);
            if (sent > ExceptionReplyLength || (inMap && map->tab_registers[r] != before))
                takeWrite(touched, *map);
        } else {
            {
                std::lock_guard lock(mapMutex);
                refreshOutputs();
                copyTables(*map, own);
            }
            sent = modbus_reply(ctx, req, n, &own);
            if (sent > ExceptionReplyLength) {
                std::lock_guard lock(mapMutex);
                takeWrite(touched, own);
            }
        }
        setOption(fd, IPPROTO_TCP, TCP_CORK, 0);
        return sent >= 0;
    }

    static void copyTables(const modbus_mapping_t& from, modbus_mapping_t& to)
    {
        std::memcpy(to.tab_bits, from.tab_bits, modbusmap::Coils);
        std::memcpy(to.tab_input_bits, from.tab_input_bits, modbusmap::DiscreteInputs);
        std::memcpy(to.tab_registers, from.tab_registers, sizeof(std::uint16_t) * modbusmap::HoldingRegisters);
        std::memcpy(to.tab_input_registers, from.tab_input_registers,
                    sizeof(std::uint16_t) * modbusmap::InputRegisters);
    }

    // Under mapMutex.
    void refreshOutputs()
    {
        const auto& out = image.readOutputs();
        if (out.Sequence == outputsSeen)
            return;
        outputsSeen = out.Sequence;
        encodeOutputs(out.Value, settings.Words, map->tab_input_registers, map->tab_input_bits);
    }

    // Under mapMutex: what the write changed in `from` into the shared
    // tables, and from them to the plant.
    void takeWrite(const Touched& touched, const modbus_mapping_t& from)
    {
        for (int c = touched.FirstCoil; c <= touched.LastCoil; ++c)
            map->tab_bits[c] = from.tab_bits[c];
        for (int r = touched.FirstRegister; r <= touched.LastRegister; ++r)
            map->tab_registers[r] = from.tab_registers[r];
        if (touched.LastCoil >= touched.FirstCoil)
            decodeDigitalInputs(map->tab_bits, inputs);
        if (touched.LastRegister >= touched.FirstRegister)
            image.countClamped(decodeAnalogInputs(map->tab_registers, settings.Words, touched.FirstRegister / 2,
                                                  touched.LastRegister / 2, inputs));
        image.writeInputs(inputs);
    }

    ModbusSettings settings;
    DeviceFaults faults;
    RegisterImage image;
    LinkInputs runInputs;   // the run thread's
    LinkOutputs runOutputs; // the run thread's

    modbus_t* listenCtx = nullptr;
    int listenFd = -1;
    int wakeFd = -1;
    std::thread acceptThread;

    std::mutex mapMutex; // the tables, among client threads
    modbus_mapping_t* map = nullptr;
    LinkInputs inputs;            // as last handed to the plant
    std::uint64_t outputsSeen = 0;

    std::mutex clientsMutex; // the client descriptors
    std::array<Client, MaxClients> clients;
};

namespace {

// Where each port sits among the link's channels, by its index in the table.
constexpr int FirstInput = 0;
constexpr int FirstOutput = LinkAnalogChannels;
constexpr int DigitalInput = 2 * LinkAnalogChannels;
constexpr int DigitalOutput = DigitalInput + 1;

// A client's write reaches the plant at the next step, so every port is
// updated at every step (period 0) until scheduled otherwise.
std::vector<PhysicalPort> modbusTable()
{
    std::vector<PhysicalPort> ports;
    for (int k = 0; k < LinkAnalogChannels; ++k)
        ports.push_back(analogPort("AI" + std::to_string(k), zelk::Input, 0));
    for (int k = 0; k < LinkAnalogChannels; ++k)
        ports.push_back(analogPort("AO" + std::to_string(k), zelk::Output, 0));
    ports.push_back(digitalPort("DI0", zelk::Input, 16, 0));
    ports.push_back(digitalPort("DO0", zelk::Output, 16, 0));
    return ports;
}

} // namespace

ModbusDevice::ModbusDevice(const ModbusSettings& settings)
    : Device(modbusTable()), m_impl(std::make_unique<Impl>(settings))
{
}

ModbusDevice::~ModbusDevice() = default;

const ModbusSettings& ModbusDevice::settings() const noexcept
{
    return m_impl->settings;
}

std::string ModbusDevice::readyText() const
{
    const ModbusSettings& s = m_impl->settings;
    std::string text = ", Modbus TCP server on " + s.listenText() + ", floats " +
                       (s.Words == WordOrder::HighFirst ? "high word first" : "low word first");
    if (!s.loopback())
        text += ". Warning: " + s.Address +
                " is not a loopback address and Modbus has no authentication: any host on that "
                "network can drive the plant";
    return text;
}

Status ModbusDevice::start(DeviceFaults faults)
{
    m_impl->faults = std::move(faults);
    if (auto listening = m_impl->listen(); !listening)
        return listening.refusal().under("Cannot listen on " + m_impl->settings.listenText() + " for the Modbus device");
    return {};
}

void ModbusDevice::stop() noexcept
{
    m_impl->stop();
}

void ModbusDevice::beginRun() noexcept
{
    m_impl->runOutputs = LinkOutputs{};
    m_impl->image.beginRun();
}

void ModbusDevice::readInputs(double, PortValues& in) noexcept
{
    LinkInputs& link = m_impl->runInputs;
    m_impl->image.takeInputs(link);
    for (int k = 0; k < LinkAnalogChannels; ++k)
        in.Volts[static_cast<std::size_t>(FirstInput + k)] = link.Volts[static_cast<std::size_t>(k)];
    in.Bits[DigitalInput] = link.Bits[0];
}

void ModbusDevice::writeOutputs(const PortValues& out, std::int64_t steps, double tSeconds) noexcept
{
    LinkOutputs& link = m_impl->runOutputs;
    for (int k = 0; k < LinkAnalogChannels; ++k)
        link.Volts[static_cast<std::size_t>(k)] = out.Volts[static_cast<std::size_t>(FirstOutput + k)];
    link.Bits[0] = out.Bits[DigitalOutput];
    link.Steps = steps;
    link.TimeSeconds = tSeconds;
    m_impl->image.publish(link);
}

std::optional<std::int64_t> ModbusDevice::clampedInputs() const noexcept
{
    return m_impl->image.clampedInputs();
}

} // namespace plexa
