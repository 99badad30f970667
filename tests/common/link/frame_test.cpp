// Frames of the plot link: encoding, cutting a stream, refusing broken streams.
#include "common/link/frame.h"

#include <gtest/gtest.h>

using plotlink::FrameReader;
using plotlink::Message;

namespace {

std::string frame(const std::string& verb, const std::string& argument = {})
{
    return *plotlink::encodeFrame(verb, argument);
}

std::string rawFrame(const std::string& text)
{
    const std::size_t n = text.size();
    std::string out{static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF),
                    static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
    return out + text;
}

}  // namespace

TEST(LinkFrame, EncodesLengthBigEndianThenVerbLineArgument)
{
    const std::string bytes = frame("EXEC", "C");
    EXPECT_EQ(bytes, std::string("\0\0\0\x06" "EXEC\nC", 10));
    EXPECT_EQ(frame("ACK"), std::string("\0\0\0\x04" "ACK\n", 8));
    EXPECT_FALSE(plotlink::encodeFrame("DATA", std::string(plotlink::maxFrameLength, 'x')));
    EXPECT_TRUE(plotlink::encodeFrame("DATA", std::string(plotlink::maxFrameLength - 5, 'x')));
}

TEST(LinkFrame, ReaderCutsMessagesArrivingInPieces)
{
    const std::string stream = frame("INIT", "Form") + frame("DATA", "Plnktxt\nc:\\data\\tv1234.00, 0") +
                               frame("ADVISE", "Plnktxt");
    FrameReader reader;
    std::vector<Message> got;
    Message m;
    for (char c : stream) {  // one byte at a time
        reader.append(&c, 1);
        while (reader.next(m) == FrameReader::Status::Message) got.push_back(m);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].verb, "INIT");
    EXPECT_EQ(got[0].argument, "Form");
    EXPECT_EQ(got[1].verb, "DATA");
    EXPECT_EQ(got[1].argument, "Plnktxt\nc:\\data\\tv1234.00, 0");
    EXPECT_EQ(got[2].argument, "Plnktxt");
    EXPECT_EQ(reader.buffered(), 0u);
    EXPECT_EQ(reader.next(m), FrameReader::Status::NeedMore);
}

TEST(LinkFrame, BrokenStreamsAreMalformedForGood)
{
    const std::string tooLong = std::string("\0\x01\0\x01", 4);  // 65537 bytes announced
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"length above 64 KiB", tooLong},
        {"length 0", std::string(4, '\0')},
        {"no line feed", rawFrame("EXEC")},
        {"unknown verb", rawFrame("HELLO\nx")},
        {"lower-case verb", rawFrame("exec\nC")},
        {"not UTF-8", rawFrame("EXEC\n\xE9")},
        {"overlong UTF-8", rawFrame("EXEC\n\xC0\xAF")},
    };
    for (const auto& c : cases) {
        FrameReader reader;
        reader.append(c.bytes + frame("ACK"));
        Message m;
        EXPECT_EQ(reader.next(m), FrameReader::Status::Malformed) << c.name;
        // Nothing after a broken frame is trusted.
        EXPECT_EQ(reader.next(m), FrameReader::Status::Malformed) << c.name;
    }
}

TEST(LinkFrame, ArgumentMayBeEmptyAndLargestFrameIsTaken)
{
    FrameReader reader;
    const std::string big(plotlink::maxFrameLength - 5, 'y');
    reader.append(frame("DATA", big) + frame("EXEC", ""));
    Message m;
    ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
    EXPECT_EQ(m.argument, big);
    ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
    EXPECT_EQ(m.verb, "EXEC");
    EXPECT_EQ(m.argument, "");
}

TEST(LinkFrame, BoxBytesSurviveTheTripThroughUtf8)
{
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::string wire = plotlink::latin1ToUtf8(all);
    EXPECT_TRUE(plotlink::isUtf8(wire));
    EXPECT_EQ(plotlink::utf8ToLatin1(wire), all);
    EXPECT_EQ(plotlink::latin1ToUtf8("c:\\donn\xE9""es"), "c:\\donn\xC3\xA9""es");
    EXPECT_EQ(plotlink::utf8ToLatin1("a\xE2\x82\xAC""b"), "a?b");  // euro sign: not Latin-1
}
