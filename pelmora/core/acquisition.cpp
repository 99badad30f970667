// The acquisition dialogue's operations: board set-up, commands and replies, and the block
// read-out of the histogram memory into the count map.
#include "pelmora/core/acquisition.h"
#include "platform/trim.h"

#include "common/numtext.h"
#include "pelmora/core/statistics.h"
#include "pelmora/core/typed_number.h"

#include <cmath>

namespace pelmora {

namespace {

constexpr std::int16_t kBoardAddress = 21;
constexpr std::int16_t kReplyLength = 180;
constexpr std::int32_t kMaxPoints = 262144;
constexpr std::int32_t kBlockPoints = 16383;
constexpr std::int32_t kBlockBytes = 4 * kBlockPoints;   // 65532
constexpr std::int32_t kBlockWords = 2 * kBlockPoints;   // 32766

std::string str(long long value) { return common::generalText(value); }

const char* statusText(std::int16_t status, bool send, bool transmit)
{
    if (send)
        return status == 8 ? "Timeout" : nullptr;
    if (transmit) {
        switch (status) {
        case 1: return "Illegal command syntax";
        case 2: return "Tied to send data when not a talker";
        case 4: return "quoted string or End command found in Listen or Talk list";
        case 8: return "Timeout or no device listening";
        case 16: return "Unknown command";
        default: return nullptr;
        }
    }
    switch (status) {
    case 2: return "Tried to receive when PC not a listener";
    case 8: return "Timeout";
    case 32: return "Successful transfert ended with EOI";
    default: return nullptr;
    }
}

// A caption without the colon that ends it, as a refusal names its box.
std::string boxName(const char* caption)
{
    std::string name = platform::trimBlanks(caption);
    if (!name.empty() && name.back() == ':')
        name = platform::trimBlanks(name.substr(0, name.size() - 1));
    return name;
}

}  // namespace

AcquisitionSession::AcquisitionSession(MapRecord& record, MainTexts& mainTexts, platform::Ieee488Driver& driver,
                                       AcquisitionView& view)
    : record_(record), main_(mainTexts), driver_(driver), view_(view)
{
}

void AcquisitionSession::log(const std::string& line) { boxes.Text_suivi += "\r\n" + line; }

bool AcquisitionSession::repaint()
{
    if (!closing_ && !view_.repaint())
        closing_ = true;
    return !closing_;
}

bool AcquisitionSession::number(const std::string& box, const char* caption, std::int16_t& value, int lowest,
                                int highest)
{
    const std::optional<double> typed = common::typedNumber(box);
    if (!typed) {
        log(" " + notANumberText(boxName(caption), box));
        boxes.buttonsEnabled = true;
        return false;
    }
    double rounded = std::nearbyint(*typed);
    if (!(rounded >= lowest && rounded <= highest)) {
        log(" " + outOfRangeText(boxName(caption), box,
                                 "de " + std::to_string(lowest) + " \xE0 " + std::to_string(highest)));
        boxes.buttonsEnabled = true;
        return false;
    }
    value = static_cast<std::int16_t>(rounded);
    return true;
}

void AcquisitionSession::Form_Load()
{
    const AcquisitionSettings& a = record_.acquisition;
    boxes.Text_timeout = str(a.timeout);
    boxes.Text_eoi1 = str(a.eoi1);
    boxes.Text_eoi2 = str(a.eoi2);
    boxes.Text_eol = str(a.eol);
    boxes.Text_pointx = str(a.pointsX);
    boxes.Text_pointy = str(a.pointsY);
    boxes.Text_ncartedma = platform::trimBlanks(str(a.dmaAddress));
    boxes.Text_decalage = str(a.memoryOffset);
    pointBoxChanged();
    int shift = a.shiftChoice;
    if (!repaint())
        return;
    boxes.Combo_decalage = shift >= 0 && shift <= 3 ? shift : -1;
}

bool AcquisitionSession::statusReport(std::int16_t status, Table table)
{
    if (status == 8)
        boxes.Label_timeout = true;
    if (status == 0)
        return true;
    const char* text = statusText(status, table == Table::Send, table == Table::Transmit);
    log("Erreur" + str(status) + " : " + (text ? text : " cas inconnu"));
    boxes.buttonsEnabled = true;
    return false;
}

std::int16_t AcquisitionSession::SendAndLog(std::int16_t address, const std::string& text)
{
    std::int16_t status = 0;
    platform::IeeeSend(driver_, address, text, status);
    log(text + "  (pour carte" + str(address) + ")");
    statusReport(status, Table::Send);
    return status;
}

std::int16_t AcquisitionSession::EnterAndLog(std::int16_t address)
{
    std::string reply;
    std::int32_t length = 0;
    std::int16_t status = 0;
    platform::IeeeEnter(driver_, reply, kReplyLength, length, address, status);
    log(reply.substr(0, static_cast<std::size_t>(std::max(length, 0))));
    statusReport(status, Table::Send);
    return status;
}

std::int16_t AcquisitionSession::ReportTransmitStatus(const std::string& text, std::int16_t address,
                                                      std::int16_t status)
{
    log(text + "  (pour carte" + str(address) + ")");
    statusReport(status, Table::Transmit);
    return status;
}

std::int16_t AcquisitionSession::SendFramedCommand(const std::string& command, std::int16_t address)
{
    std::string t = "UNL UNT LISTEN " + platform::trimBlanks(str(address)) + " MTA DATA '" + command + "' END";
    std::int16_t status = 0;
    platform::IeeeTransmit(driver_, t, status);
    ReportTransmitStatus(t, address, status);
    if (status != 0)
        return status;
    t = "UNL UNT MLA TALK " + platform::trimBlanks(str(address));
    platform::IeeeTransmit(driver_, t, status);
    return ReportTransmitStatus(t, address, status);
}

void AcquisitionSession::ReportReceiveStatus(std::int16_t status, std::int32_t receivedLength)
{
    log(str(receivedLength) + " points lus");
    if (status == 0)
        return;
    if (status == 8)
        boxes.Label_timeout = true;
    const char* text = statusText(status, false, false);
    log("Erreur" + str(status) + " : " + (text ? text : " cas inconnu"));
    if (status != 32) {
        boxes.buttonsEnabled = true;
        boxes.Label_encours = false;
    }
}

void AcquisitionSession::Command_inieee_Click()
{
    boxes.buttonsEnabled = false;
    AcquisitionSettings& a = record_.acquisition;
    std::int16_t timeout = 0, eol = 0, eoi1 = 0, eoi2 = 0;
    // End-of-command code 2: empty or "none" stands for no code.
    const std::string noCode = platform::trimBlanksAndTabs(boxes.Text_eoi2);
    if (!number(boxes.Text_timeout, kTimeoutCaption, timeout, 1, 32767) ||
        !number(boxes.Text_eol, kEolCaption, eol, 0, 255) || !number(boxes.Text_eoi1, kEoiCaption, eoi1, 0, 255) ||
        (!noCode.empty() && noCode != "none" && !number(boxes.Text_eoi2, kEoi2Caption, eoi2, 0, 255)))
        return;
    a.timeout = timeout;
    a.eol = eol;
    a.eoi1 = eoi1;
    a.eoi2 = eoi2;
    boxes.Label_timeout = false;
    driver_.ieee_initialize(kBoardAddress, 0);
    driver_.ieee_settimeout(timeout);
    driver_.ieee_setoutputEOS(eoi1, eoi2);
    driver_.ieee_setinputEOS(eol);
    log(" INIT by USER");
    if (!driver_.boardPresent())
        log(" Carte IEEE-488 absente");
    boxes.buttonsEnabled = true;
}

void AcquisitionSession::Command_envoyer_Click()
{
    boxes.Label_timeout = false;
    boxes.buttonsEnabled = false;
    std::int16_t address = 0;
    if (!number(boxes.Text_ncarte, kCardCaption, address, 0, 30))
        return;
    if (SendAndLog(address, boxes.Text_comande) != 0)
        return;
    if (boxes.Option_wr)
        read();
    boxes.buttonsEnabled = true;
}

void AcquisitionSession::Command_lire_Click() { read(); }

void AcquisitionSession::read()
{
    boxes.buttonsEnabled = false;
    boxes.Label_timeout = false;
    std::int16_t address = 0;
    if (!number(boxes.Text_ncarte, kCardCaption, address, 0, 30))
        return;
    if (EnterAndLog(address) == 0)
        boxes.buttonsEnabled = true;
}

void AcquisitionSession::Command_cleartext_Click() { boxes.Text_suivi.clear(); }

void AcquisitionSession::Combo_decalage_Click(int index)
{
    if (!repaint())
        return;
    boxes.Combo_decalage = index;
    record_.acquisition.shiftChoice = static_cast<std::int16_t>(index);
}

void AcquisitionSession::pointBoxChanged()
{
    std::int16_t pointsX = 0, pointsY = 0;
    // A box being typed that does not hold one number yet changes nothing: "Lit / Plot" names it.
    const std::optional<double> typedX = common::typedNumber(boxes.Text_pointx);
    const std::optional<double> typedY = common::typedNumber(boxes.Text_pointy);
    const std::optional<double> typedOffset = common::typedNumber(boxes.Text_decalage);
    if (!typedX || !typedY || !typedOffset)
        return;
    double x = std::nearbyint(*typedX);
    double y = std::nearbyint(*typedY);
    if (!(x >= -32768.0 && x <= 32767.0 && y >= -32768.0 && y <= 32767.0)) {
        boxes.Label_pb = true;
        return;
    }
    pointsX = static_cast<std::int16_t>(x);
    pointsY = static_cast<std::int16_t>(y);
    record_.acquisition.pointsX = pointsX;
    record_.acquisition.pointsY = pointsY;
    double count = std::nearbyint(static_cast<double>(pointsY) * pointsX + *typedOffset);
    if (count >= -2147483648.0 && count <= 2147483647.0)
        record_.pointCount = static_cast<std::int32_t>(count);
    boxes.Label_pb = count < 1 || count > kMaxPoints || pointsX < 1 || pointsY < 1;
}

void AcquisitionSession::stop()
{
    boxes.Label_encours = false;
    boxes.buttonsEnabled = true;
}

void AcquisitionSession::Command_litplot_Click()
{
    if (view_.fileReadRunning() || !boxes.buttonsEnabled)
        return;
    readOut();
}

void AcquisitionSession::readOut()
{
    AcquisitionSettings& a = record_.acquisition;
    std::int16_t pointsX = 0, pointsY = 0, offset = 0, dma = 0;
    if (!number(boxes.Text_pointx, kPointsXCaption, pointsX) || !number(boxes.Text_pointy, kPointsYCaption, pointsY) ||
        !number(boxes.Text_decalage, kOffsetCaption, offset, 0, 32767) ||
        !number(boxes.Text_ncartedma, kDmaCaption, dma, 0, 30))
        return;
    a.pointsX = pointsX;
    a.pointsY = pointsY;
    a.memoryOffset = offset;
    a.dmaAddress = dma;

    boxes.Label_timeout = false;
    boxes.Label_encours = true;
    if (!repaint())
        return;
    boxes.buttonsEnabled = false;

    // Shift command and its reply.
    if (SendAndLog(dma, "S=," + platform::trimBlanks(str(a.shiftChoice))) != 0 || EnterAndLog(dma) != 0) {
        boxes.Label_encours = false;
        return;
    }

    // Point count.
    std::int32_t count = static_cast<std::int32_t>(pointsY) * pointsX + offset;
    record_.pointCount = count;
    if (count < 1 || count > kMaxPoints || pointsX < 1 || pointsY < 1) {
        boxes.Label_pb = true;
        stop();
        return;
    }

    // Frame command.
    if (SendFramedCommand("X" + platform::trimBlanks(boxes.Text_decalage) + "," + platform::trimBlanks(str(count - 1)), dma) != 0)
        return;

    // Blocks of 16383 points.
    const std::int32_t n = static_cast<std::int32_t>(pointsX) * pointsY;
    std::vector<std::int16_t> words(2 * static_cast<std::size_t>(n), 0);
    std::int32_t bytesLeft = 4 * n;
    const std::int32_t full = n / kBlockPoints;
    std::int64_t receivedInAll = 0;
    for (std::int32_t i = 0; i <= full; ++i) {
        std::int32_t byteCount = i < full ? kBlockBytes : bytesLeft;
        if (i < full)
            bytesLeft -= kBlockBytes;
        if (byteCount == 0)
            break;   // n a multiple of 16383: no empty block is asked for
        std::int32_t start = 1 + kBlockWords * i;
        log("Starp rarray de" + str(byteCount) + " octets");
        if (!repaint())
            return;
        std::int32_t received = 0;
        std::int16_t status = 0;
        platform::IeeeReceiveArray(driver_, words, start, byteCount, received, status);
        if (!repaint())
            return;
        log("fin rar");
        if (!repaint())
            return;
        ReportReceiveStatus(status, received);
        if (status != 0 && status != 32)
            return;
        receivedInAll += std::max(received, 0);
    }
    if (receivedInAll < 4LL * n) {
        log(" Lecture incompl\xE8te :" + str(receivedInAll) + " octets sur" + str(4LL * n));
        stop();
        return;
    }
    boxes.Label_encours = false;

    // The count map, its profiles and statistics.
    record_.resizeMap(pointsX, pointsY);
    CellStatistics stats;
    stats.reset(record_);
    for (int x = 1; x <= pointsX; ++x) {
        for (int y = 1; y <= pointsY; ++y) {
            std::size_t k = 2 * ((static_cast<std::size_t>(x) - 1) * static_cast<std::size_t>(pointsY) + y) - 1;
            auto low = static_cast<std::uint16_t>(words[k - 1]);
            auto high = static_cast<std::uint16_t>(words[k]);
            auto c = static_cast<std::int32_t>(static_cast<std::uint32_t>(high) << 16 | low);
            record_.map.at(x, y) = c;
            stats.note(record_, x, y, c);
        }
    }
    record_.mapLoaded = 1;
    main_.Text2 = " Min =" + str(record_.minCount) + "   Max =" + str(record_.maxCount) + "   en  X=" + str(stats.maxX) +
                  "  et Y=" + str(stats.maxY);
    record_.linePositions = {};
    view_.mapAcquired();
    boxes.buttonsEnabled = true;
}

}  // namespace pelmora
