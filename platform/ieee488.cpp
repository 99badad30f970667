// The wrappers around the IEEE-488 driver, the "no board" backend and the choice of backend.
#include "platform/ieee488.h"

#include "platform/ieee488_simulator.h"
#include "platform/system.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::int32_t kTimeout = 8;

}  // namespace

void NoIeee488Board::ieee_send(std::int16_t, const std::string&, std::int32_t, std::int32_t& status)
{
    status = kTimeout;
}

void NoIeee488Board::ieee_enter(std::string&, std::int32_t, std::int32_t& received, std::int16_t,
                                std::int32_t& status)
{
    received = 0;
    status = kTimeout;
}

void NoIeee488Board::ieee_transmit(const std::string&, std::int32_t, std::int32_t& status) { status = kTimeout; }

void NoIeee488Board::ieee_rarray(std::uint16_t*, std::size_t, std::int32_t, std::int32_t& received,
                                 std::int32_t& status)
{
    received = 0;
    status = kTimeout;
}

std::unique_ptr<Ieee488Driver> makeIeee488Driver()
{
    if (getEnv("SUITE_IEEE488") == "simulated") {
        auto board = std::make_unique<SimulatedIeee488Board>();
        board->fillWithPeak();
        return board;
    }
    return std::make_unique<NoIeee488Board>();
}

void IeeeEnter(Ieee488Driver& driver, std::string& reply, std::int16_t maxLength, std::int32_t& receivedLength,
               std::int16_t address, std::int16_t& status)
{
    std::int32_t length = std::max<std::int32_t>(maxLength, 0);
    reply.assign(static_cast<std::size_t>(length), ' ');
    std::int32_t received = 0;
    std::int32_t driverStatus = 0;
    driver.ieee_enter(reply, length, received, address, driverStatus);
    received = std::clamp<std::int32_t>(received, 0, static_cast<std::int32_t>(reply.size()));
    receivedLength = received;
    reply.resize(static_cast<std::size_t>(received));
    status = static_cast<std::int16_t>(driverStatus);
}

void IeeeSend(Ieee488Driver& driver, std::int16_t address, const std::string& text, std::int16_t& status)
{
    std::int32_t driverStatus = 0;
    driver.ieee_send(address, text, -1, driverStatus);
    status = static_cast<std::int16_t>(driverStatus);
}

void IeeeTransmit(Ieee488Driver& driver, const std::string& text, std::int16_t& status)
{
    std::int32_t driverStatus = 0;
    driver.ieee_transmit(text, -1, driverStatus);
    status = static_cast<std::int16_t>(driverStatus);
}

void IeeeReceiveArray(Ieee488Driver& driver, std::vector<std::int16_t>& words, std::int32_t start,
                      std::int32_t byteCount, std::int32_t& receivedLength, std::int16_t& status)
{
    std::vector<std::uint16_t> buffer(kReceiveBufferWords, 0);
    std::int32_t received = 0;
    std::int32_t driverStatus = 0;
    driver.ieee_rarray(buffer.data() + 1, kReceiveBufferWords - 1, byteCount, received, driverStatus);
    receivedLength = received;
    status = static_cast<std::int16_t>(driverStatus);

    std::int64_t count = (static_cast<std::int64_t>(std::max(received, 0)) + 1) / 2;
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(kReceiveBufferWords) - 1);
    if (start < 1)
        return;
    std::int64_t room = static_cast<std::int64_t>(words.size()) - (start - 1);
    count = std::min(count, std::max<std::int64_t>(room, 0));
    for (std::int64_t k = 1; k <= count; ++k)
        words[static_cast<std::size_t>(start - 1 + k - 1)] = static_cast<std::int16_t>(buffer[static_cast<std::size_t>(k)]);
}

}  // namespace platform
