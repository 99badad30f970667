// Reading NeXus run files through the NeXus C library.
#include "common/nexus_run.h"

#include "common/files_read.h"
#include "common/numtext.h"
#include "common/raw_count_file.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <napi.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include <unistd.h>

namespace common {

namespace {

// Each thread keeps its own copy of the last library error text: open clears it, recordError fills
// it and lastNexusError returns it, so a thread reads back what was recorded on that thread.
thread_local std::string g_lastError;

// Error callback handed to the library; the context pointer is unused, and a null message is
// stored as an empty string so nothing is read through a null pointer.
void recordError(void*, char* text) { g_lastError = text ? text : ""; }

void silenceLibrary()
{
    // Installs recordError as the library's error handler once per process; call_once makes
    // concurrent first opens wait for that single installation.
    static std::once_flag once;
    std::call_once(once, [] { NXMSetError(nullptr, recordError); });
}

// Size in bytes of one element of a numeric type, 0 for other types.
std::size_t numericSize(int type)
{
    // Callers treat 0 as not numeric: NX_CHAR and any unknown code reach the default and are
    // refused by readSlab and readRowsStored.
    switch (type) {
    case NX_FLOAT32:
    case NX_INT32:
    case NX_UINT32:
        return 4;
    case NX_FLOAT64:
    case NX_INT64:
    case NX_UINT64:
        return 8;
    case NX_INT16:
    case NX_UINT16:
        return 2;
    case NX_INT8:
    case NX_UINT8:
        return 1;
    default:
        return 0;
    }
}

// Element i is copied out with memcpy from offset i * sizeof(Stored), so the byte buffer needs no
// alignment for Stored; out is first resized to exactly count.
template <typename Stored, typename T>
void convertAll(const unsigned char* bytes, std::size_t count, std::vector<T>& out)
{
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Stored v;
        std::memcpy(&v, bytes + i * sizeof(Stored), sizeof(Stored));
        if constexpr (std::is_integral_v<T> && std::is_floating_point_v<Stored>) {
            // Whole numbers from a real set: truncated, kept inside the target's range.
            double d = static_cast<double>(v);
            // NaN compares unequal to itself and becomes 0; the clamp keeps the value within the
            // 64-bit range (about 9.22e18) before the cast, so 1e20 gives 9e18, -2.7 gives -2 and
            // infinities give plus or minus 9e18.
            if (!(d == d))
                d = 0;
            d = std::clamp(d, -9.0e18, 9.0e18);
            out[i] = static_cast<T>(d);
        } else {
            // Every other pairing is a plain static_cast of the stored value.
            out[i] = static_cast<T>(v);
        }
    }
}

template <typename T>
bool convert(int type, const unsigned char* bytes, std::size_t count, std::vector<T>& out)
{
    // Chooses the stored C type from the NeXus type code; an unknown code returns false and leaves
    // out untouched.
    switch (type) {
    case NX_FLOAT32:
        convertAll<float>(bytes, count, out);
        return true;
    case NX_FLOAT64:
        convertAll<double>(bytes, count, out);
        return true;
    case NX_INT8:
        convertAll<std::int8_t>(bytes, count, out);
        return true;
    case NX_UINT8:
        convertAll<std::uint8_t>(bytes, count, out);
        return true;
    case NX_INT16:
        convertAll<std::int16_t>(bytes, count, out);
        return true;
    case NX_UINT16:
        convertAll<std::uint16_t>(bytes, count, out);
        return true;
    case NX_INT32:
        convertAll<std::int32_t>(bytes, count, out);
        return true;
    case NX_UINT32:
        convertAll<std::uint32_t>(bytes, count, out);
        return true;
    case NX_INT64:
        convertAll<std::int64_t>(bytes, count, out);
        return true;
    case NX_UINT64:
        convertAll<std::uint64_t>(bytes, count, out);
        return true;
    default:
        return false;
    }
}

// A guard against absurd sizes in a damaged file (2^28 values is 1 GiB of doubles).
constexpr std::int64_t kMaxValues = std::int64_t(1) << 28;

// Only lengthens: a text at or over length comes back whole, which is why callers cut titles to
// 256 before padding.
std::string padded(std::string text, std::size_t length)
{
    if (text.size() < length)
        text.append(length - text.size(), ' ');
    return text;
}

NexusResult failure(std::string reason) { return {false, std::move(reason)}; }

}  // namespace

// Product of the dimensions, checked before each multiplication so it never passes kMaxValues:
// dims {1024, 300000} give -1 because 1024 > 2^28 / 300000 = 894. A negative dimension also gives
// -1, a zero dimension 0 and rank 0 gives 1.
std::int64_t NexusInfo::elements() const
{
    std::int64_t n = 1;
    for (std::int64_t d : dims) {
        if (d < 0 || (d > 0 && n > kMaxValues / d))
            return -1;
        n *= d;
    }
    return n;
}

// Returns a copy of the calling thread's text, empty when nothing was recorded since the last open
// on this thread.
std::string lastNexusError() { return g_lastError; }

std::unique_ptr<NexusFile> NexusFile::open(const std::string& path)
{
    // The handler must be in place before NXopen so that an open failure is recorded rather than
    // printed.
    silenceLibrary();
    // Cleared so a text read afterwards belongs to this open or later calls.
    g_lastError.clear();
    NXhandle handle = nullptr;
    std::string native = platform::nativePath(path);
    // A missing or unreadable file is refused before the library searches for it.
    if (::access(native.c_str(), R_OK) != 0)
        return nullptr;
    // On failure any message the library sent stays in lastNexusError.
    if (NXopen(native.c_str(), NXACC_READ, &handle) != NX_OK)
        return nullptr;
    // Noted only once the library has opened the file, with the path as the caller gave it.
    noteFileRead(path);
    // The constructor is private, so the object is built with new here rather than through
    // make_unique.
    return std::unique_ptr<NexusFile>(new NexusFile(handle));
}

NexusFile::~NexusFile()
{
    // Closes a file the caller left open; the result is not reported. A copy of the handle is
    // passed because NXclose takes the handle's address.
    if (handle_) {
        NXhandle h = handle_;
        NXclose(&h);
    }
}

bool NexusFile::close()
{
    // A second close returns false without calling the library.
    if (!handle_)
        return false;
    NXhandle h = handle_;
    // The member is cleared before NXclose so the object counts as closed even when the library
    // fails, and the destructor does not close it again.
    handle_ = nullptr;
    return NXclose(&h) == NX_OK;
}

bool NexusFile::openGroup(const std::string& name, const std::string& nxClass)
{
    // Like the three calls below, false at once without a library call once the file is closed.
    return handle_ && NXopengroup(handle_, name.c_str(), nxClass.c_str()) == NX_OK;
}

bool NexusFile::closeGroup() { return handle_ && NXclosegroup(handle_) == NX_OK; }

bool NexusFile::openData(const std::string& name) { return handle_ && NXopendata(handle_, name.c_str()) == NX_OK; }

bool NexusFile::closeData() { return handle_ && NXclosedata(handle_) == NX_OK; }

std::optional<NexusInfo> NexusFile::info()
{
    if (!handle_)
        return std::nullopt;
    int rank = 0;
    int type = 0;
    std::int64_t dims[NX_MAXRANK] = {};
    // Rank is checked against NX_MAXRANK before dims is copied, so assign never reads past the
    // fixed array.
    if (NXgetinfo64(handle_, &rank, dims, &type) != NX_OK || rank < 0 || rank > NX_MAXRANK)
        return std::nullopt;
    NexusInfo info;
    info.rank = rank;
    info.type = type;
    info.dims.assign(dims, dims + rank);
    return info;
}

template <typename T>
bool NexusFile::readSlab(std::int64_t firstRow, std::int64_t rowCount, std::vector<T>& out)
{
    // The shape is fetched on each call, so it describes whichever data set was opened last.
    std::optional<NexusInfo> inf = info();
    if (!inf || inf->rank < 1)
        return false;
    std::size_t size = numericSize(inf->type);
    // For a set with no zero dimension, elements() keeps the total at 2^28 values, so rowLength,
    // count and the buffer (at most 2 GiB for 8-byte types) stay in range.
    if (size == 0 || inf->elements() < 0)
        return false;
    // Written as rowCount > dims[0] - firstRow so no sum can overflow; firstRow equal to dims[0]
    // with rowCount 0 is accepted.
    if (firstRow < 0 || rowCount < 0 || firstRow > inf->dims[0] || rowCount > inf->dims[0] - firstRow)
        return false;
    // A row is every dimension after the first: dims {10, 512}, firstRow 3 and rowCount 2 give
    // rowLength 512 and count 1024, read into 1024 * size bytes.
    std::int64_t rowLength = 1;
    for (int i = 1; i < inf->rank; ++i)
        rowLength *= inf->dims[static_cast<std::size_t>(i)];
    std::int64_t count = rowCount * rowLength;
    // No rows, or a zero dimension, gives an empty out and success without a library read.
    if (count == 0) {
        out.clear();
        return true;
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(count) * size);
    if (!readRowsStored(firstRow, rowCount, buffer.data()))
        return false;
    // The type already passed numericSize, so convert's own switch accepts it.
    return convert(inf->type, buffer.data(), static_cast<std::size_t>(count), out);
}

std::size_t NexusFile::storedSize(int type) { return numericSize(type); }

bool NexusFile::readRowsStored(std::int64_t firstRow, std::int64_t rowCount, void* buffer)
{
    std::optional<NexusInfo> inf = info();
    // The checks of readSlab are repeated because callers also use this directly with their own
    // buffer, which must hold rowCount whole rows.
    if (!inf || inf->rank < 1 || numericSize(inf->type) == 0 || inf->elements() < 0)
        return false;
    if (firstRow < 0 || rowCount < 0 || firstRow > inf->dims[0] || rowCount > inf->dims[0] - firstRow)
        return false;
    // Nothing is read and buffer is left untouched.
    if (rowCount == 0)
        return true;
    // The slab starts at firstRow on the first dimension and at 0 on each other one, spanning
    // rowCount rows and the full length of every later dimension.
    std::int64_t start[NX_MAXRANK] = {};
    std::int64_t extent[NX_MAXRANK] = {};
    start[0] = firstRow;
    extent[0] = rowCount;
    for (int i = 1; i < inf->rank; ++i)
        extent[i] = inf->dims[static_cast<std::size_t>(i)];
    return NXgetslab64(handle_, buffer, start, extent) == NX_OK;
}

bool NexusFile::readRows(std::int64_t firstRow, std::int64_t rowCount, std::vector<float>& out)
{
    // The overloads instantiate readSlab only for float, double and int64.
    return readSlab(firstRow, rowCount, out);
}

bool NexusFile::readRows(std::int64_t firstRow, std::int64_t rowCount, std::vector<double>& out)
{
    return readSlab(firstRow, rowCount, out);
}

bool NexusFile::readRows(std::int64_t firstRow, std::int64_t rowCount, std::vector<std::int64_t>& out)
{
    return readSlab(firstRow, rowCount, out);
}

bool NexusFile::readAll(std::vector<float>& out)
{
    std::optional<NexusInfo> inf = info();
    // Reads every row of the first dimension; a set with no rows gives an empty out and true.
    return inf && inf->rank >= 1 && readSlab(0, inf->dims[0], out);
}

bool NexusFile::readAll(std::vector<double>& out)
{
    std::optional<NexusInfo> inf = info();
    return inf && inf->rank >= 1 && readSlab(0, inf->dims[0], out);
}

bool NexusFile::readAll(std::vector<std::int64_t>& out)
{
    std::optional<NexusInfo> inf = info();
    return inf && inf->rank >= 1 && readSlab(0, inf->dims[0], out);
}

std::optional<std::string> NexusFile::readText(std::size_t maxLength)
{
    std::optional<NexusInfo> inf = info();
    // Only a one-dimensional NX_CHAR set is text; anything else, numeric sets included, gives
    // nullopt.
    if (!inf || inf->type != NX_CHAR || inf->rank != 1 || inf->dims[0] < 0)
        return std::nullopt;
    std::size_t length = static_cast<std::size_t>(inf->dims[0]);
    if (length > maxLength)
        return std::nullopt;
    // One NUL beyond the data length; a length of 0 skips the library read and yields an empty
    // string.
    std::vector<char> buffer(length + 1, '\0');
    if (length > 0 && NXgetdata(handle_, buffer.data()) != NX_OK)
        return std::nullopt;
    std::string text(buffer.data(), length);
    // Only NULs at the end go; inner NULs and trailing blanks are kept.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------------------------

bool isNexusFileName(const std::string& fileName)
{
    // Names shorter than the four-character extension cannot match.
    if (fileName.size() < 4)
        return false;
    std::string end = fileName.substr(fileName.size() - 4);
    // The unsigned char parameter keeps toupper defined for bytes above 127; "run.nxs" and
    // "RUN.Nex" both match.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::toupper(c); });
    return end == ".NXS" || end == ".NEX";
}

NexusName parseNexusName(const std::string& name)
{
    NexusName result;
    // Trimming applies to the whole name, so blanks right after ";" stay in the suffix.
    std::string trimmed = platform::trimBlanks(name);
    std::size_t semicolon = trimmed.find(';');
    if (semicolon == std::string::npos) {
        result.file = trimmed;
        return result;
    }
    result.file = trimmed.substr(0, semicolon);
    std::string suffix = trimmed.substr(semicolon + 1);
    // A three-character suffix such as "abc" is still a row; four or more, such as "temp", names a
    // log and leaves row at 1. The suffix runs to the end, keeping any later ";".
    if (suffix.size() > 3) {
        result.logName = suffix;
        return result;
    }
    // Clamped before the cast because a double outside int's range cannot be converted: ";10"
    // gives row 11, and a huge number stops at 1e9.
    double row = std::nearbyint(numericValue(suffix) + 1);
    result.row = static_cast<int>(std::clamp(row, -1.0e9, 1.0e9));
    return result;
}

NexusName splitRowSuffix(const std::string& name)
{
    NexusName result;
    // The search starts at index 1, so a ";" in the first character belongs to the file name, and
    // a one-character name is never split.
    std::size_t semicolon = name.size() > 1 ? name.find(';', 1) : std::string::npos;
    if (semicolon == std::string::npos) {
        result.file = name;
        return result;
    }
    result.file = name.substr(0, semicolon);
    // Unlike parseNexusName, any suffix length is a row and nothing is trimmed.
    double row = std::nearbyint(numericValue(std::string_view(name).substr(semicolon + 1)) + 1);
    result.row = static_cast<int>(std::clamp(row, -1.0e9, 1.0e9));
    return result;
}

namespace {

// Opens nxentry and, when wanted, reads the title (at most 256 characters).
NexusResult openEntry(NexusFile& file, bool readTitle, std::string& title)
{
    // On success the file is left inside nxentry, where callers open their next groups.
    if (!file.openGroup("nxentry", "NXentry"))
        return failure("no group nxentry");
    if (!readTitle)
        return {true, {}};
    if (!file.openData("title"))
        return failure("no title");
    // A title over 256 characters is refused here rather than cut.
    std::optional<std::string> text = file.readText(256);
    if (!text)
        return failure("title unreadable or longer than 256 characters");
    if (!file.closeData())
        return failure("title not closed");
    // title is written only once the whole title step has succeeded.
    title = padded(*text, 256);
    return {true, {}};
}

// Reads the first value of a numeric field of the current group.
bool readFirstInteger(NexusFile& file, const std::string& name, std::int32_t& value)
{
    // Leaves the current group as it found it: the data set is closed whether or not reading
    // succeeded.
    if (!file.openData(name))
        return false;
    std::vector<std::int64_t> v;
    // Reads row 0: a rank-1 field's first value, or a rank-2 field's whole first row of which only
    // the first value is kept; a rank-0 field fails in readRows.
    bool ok = file.readRows(0, 1, v) && !v.empty();
    // closeData is evaluated first, so it runs even when the read failed.
    if (!file.closeData() || !ok)
        return false;
    // 64-bit values outside the 32-bit range are clamped rather than wrapped.
    value = static_cast<std::int32_t>(std::clamp<std::int64_t>(v[0], std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
    return true;
}

}  // namespace

NexusResult readNexusRow(const std::string& path, int row, NexusSpectrum& out, std::size_t capacity, bool readTitle)
{
    // Every early return below leaves the open file to the NexusFile destructor.
    std::unique_ptr<NexusFile> file = NexusFile::open(path);
    if (!file)
        return failure("cannot open the file");
    // Filled in a local copy and moved into out only at the end, so out is unchanged on any
    // failure.
    NexusSpectrum read;
    NexusResult entry = openEntry(*file, readTitle, read.title);
    if (!entry.ok)
        return entry;
    // Goes down nxentry/nxdata/nxdata; the spectra set shares its group's name.
    if (!file->openGroup("nxdata", "NXdata") || !file->openData("nxdata"))
        return failure("no nxdata");
    std::optional<NexusInfo> info = file->info();
    if (!info || info->rank != 2)
        return failure("nxdata is not of rank 2");
    std::int64_t rows = info->dims[0];
    std::int64_t channels = info->dims[1];
    // capacity bounds the channel count: 2600 channels with the default 2500 fail.
    if (channels < 1 || channels > static_cast<std::int64_t>(capacity))
        return failure("channel count outside 1.." + std::to_string(capacity));
    // row is 1-based and checked against the row count before becoming the 0-based index readRows
    // takes.
    if (row < 1 || row > rows)
        return failure("row outside the spectra");
    if (!file->readRows(row - 1, 1, read.y))
        return failure("nxdata unreadable");
    // x_axis is a sibling of the spectra inside nxdata, so the spectra set is closed first and the
    // group stays open.
    if (!file->closeData() || !file->openData("x_axis"))
        return failure("no x_axis");
    std::optional<NexusInfo> xInfo = file->info();
    if (!xInfo || xInfo->rank != 1 || xInfo->dims[0] != channels)
        return failure("x_axis does not hold one value per channel");
    if (!file->readAll(read.x))
        return failure("x_axis unreadable");
    // Closing the data set, the group and the file is checked too, so a failing close is reported
    // even after the data were read.
    if (!file->closeData() || !file->closeGroup())
        return failure("nxdata not closed");
    if (!file->close())
        return failure("file not closed");
    out = std::move(read);
    return {true, {}};
}

NexusResult readNexusLog(const std::string& path, const std::string& logName, NexusSpectrum& out, std::size_t capacity)
{
    std::unique_ptr<NexusFile> file = NexusFile::open(path);
    if (!file)
        return failure("cannot open the file");
    NexusSpectrum read;
    NexusResult entry = openEntry(*file, true, read.title);
    if (!entry.ok)
        return entry;
    // The log group is opened by the caller's name within nxentry, with class NXlog.
    if (!file->openGroup(logName, "NXlog") || !file->openData("value"))
        return failure("no log " + logName);
    std::optional<NexusInfo> info = file->info();
    // A value set with no first-dimension entries is refused before points is taken.
    if (!info || (info->rank != 1 && info->rank != 2) || info->dims[0] < 1)
        return failure("log value is not of rank 1 or 2");
    // Points are the last dimension: for rank 2 [k, points] the row length, for rank 1 the only
    // one.
    std::int64_t points = info->dims[static_cast<std::size_t>(info->rank - 1)];
    if (points > static_cast<std::int64_t>(capacity))
        return failure("more log points than " + std::to_string(capacity));
    // For rank 2 only row 0, the first of the k series, is read.
    bool ok = info->rank == 2 ? file->readRows(0, 1, read.y) : file->readAll(read.y);
    if (!ok || !file->closeData())
        return failure("log value unreadable");
    if (!file->openData("time_log"))
        return failure("no time_log");
    std::optional<NexusInfo> timeInfo = file->info();
    if (!timeInfo || timeInfo->rank != 1 || timeInfo->dims[0] != points)
        return failure("time_log does not hold one value per point");
    std::vector<std::int64_t> times;
    // Times are read as 64-bit integers, so stored fractions are truncated; the NXlog group is
    // closed here because the start time lies in nxentry.
    if (!file->readAll(times) || !file->closeData() || !file->closeGroup())
        return failure("time_log unreadable");
    std::int64_t offset = 0;
    // The start time is optional: when absent, or present but unreadable, offset stays 0 and times
    // are used as stored.
    if (file->openData("start_time_seconds_since_01012000")) {
        std::vector<std::int64_t> start;
        if (file->readRows(0, 1, start) && !start.empty())
            offset = start[0];
        if (!file->closeData())
            return failure("start time not closed");
    }
    // Closed before the loop, which needs only the times already read.
    if (!file->close())
        return failure("file not closed");
    read.x.reserve(times.size());
    for (std::int64_t t : times) {
        // A damaged log may hold times whose difference is beyond 64 bits.
        std::int64_t since = 0;
        if (__builtin_sub_overflow(t, offset, &since))
            return failure("time_log value beyond the start time's range");
        // The difference is exact in 64 bits before the float conversion: t 1000 and offset 400
        // give 600; large differences lose precision in float.
        read.x.push_back(static_cast<float>(since));
    }
    out = std::move(read);
    return {true, {}};
}

bool readNexusFileForViewer(const std::string& name, CurveData& curve, std::string& message, std::size_t capacity)
{
    // A non-empty log name chooses the log reader, otherwise the row reader with its title.
    NexusName parsed = parseNexusName(name);
    NexusSpectrum spectrum;
    NexusResult result = parsed.logName.empty() ? readNexusRow(parsed.file, parsed.row, spectrum, capacity)
                                                : readNexusLog(parsed.file, parsed.logName, spectrum, capacity);
    if (!result.ok) {
        // The message names the file and what went wrong after the words every failure shows.
        message = " Nexus read error : " + parsed.file + (result.reason.empty() ? std::string() : ": " + result.reason);
        return false;
    }
    CurveData read;
    read.title = std::move(spectrum.title);
    read.x = std::move(spectrum.x);
    read.y = std::move(spectrum.y);
    read.dy.reserve(read.y.size());
    // Error bars are the square root of the magnitude, so y -9 gets dy 3 rather than NaN.
    for (float y : read.y)
        read.dy.push_back(std::sqrt(std::fabs(y)));
    // curve is replaced only on success and message written only on failure.
    curve = std::move(read);
    return true;
}

NexusResult readNexusRunCounts(const std::string& path, int row, NexusRunCounts& out, std::size_t capacity,
                               const std::function<void(std::int32_t)>& channelWidthRead)
{
    std::unique_ptr<NexusFile> file = NexusFile::open(path);
    if (!file)
        return failure("cannot open the file");
    NexusRunCounts read;
    // nxentry is opened directly rather than through openEntry, since here the title is read after
    // nxmonitor.
    if (!file->openGroup("nxentry", "NXentry") || !file->openGroup("nxmonitor", "NXmonitor"))
        return failure("no nxmonitor");
    // Each field is its first value clamped to 32 bits; channel_width is read before delay so the
    // callback below can follow it.
    if (!readFirstInteger(*file, "monitor", read.monitor)
        || !readFirstInteger(*file, "effective_count_duration", read.duration)
        || !readFirstInteger(*file, "channel_width", read.channelWidth))
        return failure("monitor fields unreadable");
    // Called before delay and everything after, so the caller has the width even if the rest
    // fails.
    if (channelWidthRead)
        channelWidthRead(read.channelWidth);
    // Closing nxmonitor returns to nxentry, where title lives.
    if (!readFirstInteger(*file, "delay", read.delay) || !file->closeGroup())
        return failure("monitor fields unreadable");
    if (!file->openData("title"))
        return failure("no title");
    // The title and start_time fill 256 characters at most; a longer text keeps its start.
    std::optional<std::string> title = file->readText();
    if (!title || !file->closeData())
        return failure("title unreadable");
    read.title = padded(title->substr(0, std::min<std::size_t>(title->size(), 256)), 256);
    if (!file->openGroup("nxdata", "NXdata") || !file->openData("nxdata"))
        return failure("no nxdata");
    std::optional<NexusInfo> info = file->info();
    if (!info || info->rank != 2)
        return failure("nxdata is not of rank 2");
    read.rows = info->dims[0];
    read.channels = info->dims[1];
    if (read.channels < 1 || read.channels > static_cast<std::int64_t>(capacity))
        return failure("channel count outside 1.." + std::to_string(capacity));
    if (row < 1 || row > read.rows)
        return failure("row outside the spectra");
    // Both the spectra set and the nxdata group are closed so start_time is opened in nxentry.
    if (!file->readRows(row - 1, 1, read.counts) || !file->closeData() || !file->closeGroup())
        return failure("nxdata unreadable");
    if (!file->openData("start_time"))
        return failure("no start_time");
    // readText's default limit of 65536 characters applies here, not openEntry's 256.
    std::optional<std::string> start = file->readText();
    if (!start || !file->closeData())
        return failure("start_time unreadable");
    read.startTime = padded(start->substr(0, std::min<std::size_t>(start->size(), 256)), 256);
    if (!file->close())
        return failure("file not closed");
    out = std::move(read);
    return {true, {}};
}

std::string nexusRawHeader(const NexusRunCounts& run, const std::string& fileName)
{
    // The title is cut and padded to exactly 256 characters so each field below is written into a
    // full header.
    std::string header = padded(run.title.substr(0, std::min<std::size_t>(run.title.size(), 256)), 256);
    setRawHeaderField(header, kRawDuration, formatPattern(run.duration, "000000"));
    setRawHeaderField(header, kRawMonitor, formatPattern(run.monitor, "00000000"));
    // channel_width is kept in tenths, so a width of 125 becomes 12.5 before being fitted to the
    // five-digit pattern.
    setRawHeaderField(header, kRawDataWidth, formatPattern(run.channelWidth / 10.0, "00000"));
    // Only the first six characters of the file name fit the File field.
    setRawHeaderField(header, kRawFile, fileName.substr(0, std::min<std::size_t>(fileName.size(), 6)));
    setRawHeaderField(header, kRawDelay, formatPattern(run.delay, "000000"));
    setRawHeaderField(header, kRawNbData, formatPattern(run.channels, "000"));
    // Padding to 19 keeps both substrings valid for an empty or short start time: a "YYYY-MM-DD
    // hh:mm:ss" text gives the date from characters 0-9 and the hour from 11-18, skipping the
    // separator at 10.
    std::string start = padded(run.startTime, 19);
    setRawHeaderField(header, kRawDate, start.substr(0, 10));
    setRawHeaderField(header, kRawHour, start.substr(11, 8));
    return header;
}

}  // namespace common
