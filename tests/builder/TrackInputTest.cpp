// Track input and the PLT format: header copying, point parsing, the
// truncating conversion and the coordinate text.
#include "builder/TrackInput.h"
#include "builder/TrackRead.h"
#include "tests/support/CharacterSplitter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

using namespace testing_support;

namespace {

std::string header6(const std::string& eol, const std::string& count = "3")
{
    return "OziExplorer Track Point File Version 2.1" + eol + "WGS 84" + eol + "Altitude is in Feet" + eol +
           "Reserved 3" + eol + "0,2,255,My track,0,0,2,8421376" + eol + count + eol;
}

std::string pointLine(double lat, double lon, const std::string& eol)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "  %.6f,  %.6f,0, -777.0,40000.0, 01-Jan-09,00:00:00", lat, lon);
    return buf + eol;
}

struct ReadResult {
    int count = 0;
    std::int32_t allocated = 0;
    std::string output;
    std::vector<TrackPoint> points;
    std::vector<std::string> status;
};

ReadResult readFrom(const std::string& input)
{
    InlineMainThread main;
    RecordingStatus status;
    Potok job(main, status);
    job.inputName = "in.plt";
    job.inputFile = std::tmpfile();
    job.outputFile = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), job.inputFile);
    std::rewind(job.inputFile);

    ReadResult r;
    r.count = job.readTrack(r.allocated);
    r.points.assign(job.points.begin(), job.points.begin() + job.pointCount);
    std::fflush(job.outputFile);
    std::rewind(job.outputFile);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, job.outputFile)) > 0;)
        r.output.append(buf, n);
    std::fclose(job.inputFile);
    std::fclose(job.outputFile);
    r.status = status.lines;
    return r;
}

const std::string Desc = std::string(plt::DescriptionLine) + "\r\n";

} // namespace

struct HeaderCase {
    const char* name;
    std::string input;
    int points;
    std::string header; // expected output
};

class HeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCases, CopiesHeaderAndCountsPoints)
{
    const HeaderCase& c = GetParam();
    const ReadResult r = readFrom(c.input);
    EXPECT_EQ(r.count, c.points);
    EXPECT_EQ(r.output, c.header);
}

std::string points(int n, const std::string& eol = "\n")
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += pointLine(55.0 + i * 0.001, 37.0, eol);
    return s;
}

const std::string LongLine(250, 'x');

std::string outputHeader(const std::string& count)
{
    return "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n" + Desc +
           count + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Plt, HeaderCases,
    ::testing::Values(
        HeaderCase{"Empty", "", 0, ""},
        HeaderCase{"OneLine", "A\n", 0, "A\r\n"},
        HeaderCase{"FourLines", "A\nB\nC\nD\n", 0, "A\r\nB\r\nC\r\nD\r\n"},
        HeaderCase{"FiveLines", "A\nB\nC\nD\nE\n", 0, "A\r\nB\r\nC\r\nD\r\n" + Desc},
        HeaderCase{"HeaderOnly", "A\nB\nC\nD\nE\n7\n", 0, "A\r\nB\r\nC\r\nD\r\n" + Desc + "7\r\n"},
        HeaderCase{"CountNotANumber", "A\nB\nC\nD\nE\nabc\n" + points(15), 15,
                   "A\r\nB\r\nC\r\nD\r\n" + Desc + "abc\r\n"},
        HeaderCase{"CountMinusTen", "A\nB\nC\nD\nE\n-10\n" + points(5), 5, "A\r\nB\r\nC\r\nD\r\n" + Desc + "-10\r\n"},
        HeaderCase{"CountZero25Lines", "A\nB\nC\nD\nE\n0\n" + points(25), 25, "A\r\nB\r\nC\r\nD\r\n" + Desc + "0\r\n"},
        HeaderCase{"CountBelowLines", "A\nB\nC\nD\nE\n2\n" + points(20), 20, "A\r\nB\r\nC\r\nD\r\n" + Desc + "2\r\n"},
        // A 250-character line 1 is one line, copied whole (its tail was
        // once taken as line 2, and every line after shifted by one).
        HeaderCase{"LongHeaderLine", LongLine + "\nB\nC\nD\nE\n3\n" + points(3), 3,
                   LongLine + "\r\nB\r\nC\r\nD\r\n" + Desc + "3\r\n"},
        HeaderCase{"LongCountLine", "A\nB\nC\nD\nE\n3" + LongLine + "\n" + points(3), 3,
                   "A\r\nB\r\nC\r\nD\r\n" + Desc + "3" + LongLine + "\r\n"},
        HeaderCase{"CrLfInput", header6("\r\n") + points(3, "\r\n"), 3, outputHeader("3")},
        HeaderCase{"LfInput", header6("\n") + points(3, "\n"), 3, outputHeader("3")}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading alone gives the track and what the build will say of it, and
// writes nothing; the header written from it is the one a build copies,
// also from a file that ends inside its header.
TEST(TrackInput, ReadingGivesTheTrackAndTheHeaderIsWrittenFromIt)
{
    const struct {
        const char* name;
        std::string input;
        bool named;
        std::size_t points;
        std::size_t alerts;
        std::string header;
    } cases[] = {
        {"empty", "", false, 0, 0, ""},
        {"ends in line 2 without a line end", "A\nB", true, 0, 0, "A\r\nB"},
        {"count differs", "A\nB\nC\nD\nE\n5\n" + points(2), true, 2, 1, "A\r\nB\r\nC\r\nD\r\n" + Desc + "5\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* in = std::tmpfile();
        std::fwrite(c.input.data(), 1, c.input.size(), in);
        std::rewind(in);
        const ReadTrack track = readPltTrack(in);
        std::fclose(in);
        EXPECT_EQ(track.named, c.named);
        EXPECT_EQ(track.points.size(), c.points);
        EXPECT_EQ(track.alerts.size(), c.alerts);
        EXPECT_EQ(track.headerRead(), c.points > 0);

        std::FILE* out = std::tmpfile();
        ASSERT_TRUE(writeTrackHeader(out, track));
        std::rewind(out);
        char buf[256] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf, out);
        std::fclose(out);
        EXPECT_EQ(std::string(buf, n), c.header);
    }
}

// Every point line is read whatever the count line says; the count line is
// copied as read, and a count that differs from the lines read is pointed out.
TEST(TrackInput, EveryPointLineIsReadWhateverTheCountLineSays)
{
    const struct {
        const char* count;
        int lines;
        const char* alert; // nullptr: none
    } cases[] = {
        {"0", 25, "alert: Точек 25, в заголовке 0"},
        {"", 15, "alert: Точек 15, в заголовке 0"},
        {"none", 15, "alert: Точек 15, в заголовке 0"},
        {"-10", 5, "alert: Точек 5, в заголовке -10"},
        {"2", 20, "alert: Точек 20, в заголовке 2"},
        {"40", 20, "alert: Точек 20, в заголовке 40"},
        {"20", 20, nullptr},
        {" +20 points", 20, nullptr},
        // Beyond 32 bits the number is shown as the file writes it (it once
        // wrapped, to 10 here, and then saturated to 2147483647).
        {"4294967306", 20, "alert: Точек 20, в заголовке 4294967306"},
        {"-99999999999", 3, "alert: Точек 3, в заголовке -99999999999"},
        {"0020", 20, nullptr},
        {"-0", 3, "alert: Точек 3, в заголовке 0"},
    };
    for (const auto& c : cases) {
        const ReadResult r = readFrom(header6("\r\n", c.count) + points(c.lines, "\r\n"));
        EXPECT_EQ(r.count, c.lines) << c.count;
        ASSERT_EQ(r.points.size(), static_cast<std::size_t>(c.lines)) << c.count;
        EXPECT_EQ(r.points.back().y, plt::toMicroDegrees(55.0 + (c.lines - 1) * 0.001)) << c.count;
        EXPECT_EQ(r.output, outputHeader(c.count)) << c.count;
        const std::vector<std::string> expected =
            c.alert ? std::vector<std::string>{"input: in.plt", c.alert} : std::vector<std::string>{"input: in.plt"};
        EXPECT_EQ(r.status, expected) << c.count;
    }
    // A header with no point line says nothing of the count: the build ends
    // with no points.
    EXPECT_EQ(readFrom(header6("\n", "7")).status, std::vector<std::string>{"input: in.plt"});
}

// The first point whose coordinates are not on the Earth, in the values the
// file gives (before the truncating conversion saturates them), by its line.
TEST(TrackInput, FirstPointOffTheEarthIsNamedByItsLine)
{
    const struct {
        const char* line; // the third point line, the file's line 9
        const char* text; // nullptr: on the Earth
    } cases[] = {
        {"  100.0,  37.0,0", "Неверные координаты в строке 9: широта 100.000000"},
        {"  37.0,  -180.5,0", "Неверные координаты в строке 9: долгота -180.500000"},
        {"  nan,  37.0,0", "Неверные координаты в строке 9: широта nan"},
        {"  55.0,  -inf,0", "Неверные координаты в строке 9: долгота -inf"},
        {"  1e300,  1e300,0", "Неверные координаты в строке 9: широта 1e+300"},
        {"  -90.0,  180.0,0", nullptr},
        {"  90.0,  -180.0,0", nullptr},
    };
    for (const auto& c : cases) {
        InlineMainThread main;
        RecordingStatus status;
        Potok job(main, status);
        job.inputFile = std::tmpfile();
        job.outputFile = std::tmpfile();
        // A long line (two pieces) before: lines are the file's own.
        const std::string input = header6("\n") + pointLine(55.0, 37.0, "\n") + "  55.0,  37.0,0" +
                                  std::string(250, ' ') + "\n" + c.line + "\n" + "  200.0,  37.0,0\n";
        std::fwrite(input.data(), 1, input.size(), job.inputFile);
        std::rewind(job.inputFile);
        std::int32_t allocated = 0;
        job.readTrack(allocated);
        if (c.text)
            EXPECT_EQ(job.offEarthText(), c.text) << c.line;
        else
            EXPECT_EQ(job.offEarthText(), "Неверные координаты в строке 10: широта 200.000000") << c.line;
        std::fclose(job.inputFile);
        std::fclose(job.outputFile);
    }
}

// A point off the Earth ends the build before any raster is asked for (a
// swapped latitude used to ask for an impossible raster and send the user to
// the resolution; an infinite value was built as a saturated one).
TEST(TrackInput, BuildWithAPointOffTheEarthEndsWithItsOwnStatus)
{
    TempDir dir;
    const std::string swapped =
        dir.write("swapped.plt", header6("\r\n", "2") + pointLine(55.0, 37.0, "\r\n") + pointLine(155.0, 37.0, "\r\n"));
    const BuildResult fromFile = runBuild(swapped, dir.path("out.plt"));
    EXPECT_EQ(fromFile.outcome, Potok::Outcome::OffEarth);
    EXPECT_EQ(fromFile.lines.back(), "alert: Неверные координаты в строке 8: широта 155.000000");
    EXPECT_EQ(fromFile.pointLines, 0);
    EXPECT_EQ(readFile(dir.path("out.plt")), outputHeader("2"));

    auto block = std::make_shared<ReceivedBlock>();
    block->bytes.resize(3 * ReceivedBlock::RecordSize);
    const double values[3][2] = {{37.0, 55.0}, {HUGE_VAL, 55.0}, {37.0, std::nan("")}};
    for (int i = 0; i < 3; ++i)
        platform::writeHandOverRecord(block->bytes.data() + i * ReceivedBlock::RecordSize, {values[i][0], values[i][1]});
    const BuildResult received = runBuild("", dir.path("received.plt"), {}, block);
    EXPECT_EQ(received.outcome, Potok::Outcome::OffEarth);
    EXPECT_EQ(received.lines.back(), "alert: Неверные координаты в записи 2: долгота inf");
}

TEST(TrackInput, HeaderLinesOneToFourAndSixAreCopiedAndFiveIsReplaced)
{
    const ReadResult r = readFrom(header6("\r\n") + points(3, "\r\n"));
    EXPECT_EQ(r.output, outputHeader("3"));
    ASSERT_FALSE(r.status.empty());
    EXPECT_EQ(r.status.front(), "input: in.plt");
}

// A line is one line whatever its length: a point line's tail past 199
// characters once became a point of its own, far off the track.
TEST(TrackInput, LongLineIsOneLine)
{
    const std::string farTail = ",  55.2,  37.0,0"; // 20 km north, were it a point
    for (const std::size_t length : {198, 199, 200, 250, 398, 70000}) {
        for (const std::string eol : {"\n", "\r\n"}) {
            std::string line = "  55.000000,  37.000000,0, 0.0";
            line.resize(length - farTail.size(), ' ');
            line += farTail;
            const ReadResult r = readFrom(header6(eol, "2") + line + eol + pointLine(55.001, 37.0, eol));
            SCOPED_TRACE(std::to_string(length) + " characters, line end " + std::to_string(eol.size()));
            ASSERT_EQ(r.count, 2);
            EXPECT_EQ(r.points[0].y, 55000000);
            EXPECT_EQ(r.points[1].y, plt::toMicroDegrees(55.001));
            EXPECT_EQ(r.status, std::vector<std::string>{"input: in.plt"}) << "two point lines, as counted";
        }
    }
}

// The block reader splits exactly as the character reader did: the line
// ends at the edges of a piece (a CR as the 199th character, an LF right
// after 199), lone CRs, and lines that straddle the reader's 64 KiB blocks.
TEST(TrackInput, BlockReaderSplitsAsTheCharacterReaderDid)
{
    std::vector<std::string> inputs = {
        "", "\n\n", "abc\r\ndef", "a\rb\n", "end\r", "\r", "\r\r\n",
        std::string(198, 'x') + "\r\n", std::string(199, 'x') + "\r\n", std::string(199, 'x') + "\n",
        std::string(198, 'x') + "\r\r\n", std::string(197, 'x') + "\r\r\n", std::string(200, 'x') + "\r\n",
        std::string(400, 'x'),
    };
    // Random lines of every length around the piece size, ends drawn from
    // LF, CR LF, lone CR and CR CR LF, over several blocks.
    std::mt19937 random(17);
    for (int round = 0; round < 4; ++round) {
        std::string text;
        while (text.size() < 300 * 1024) {
            text.append(std::uniform_int_distribution<std::size_t>(0, 420)(random), 'a' + round);
            static const char* const ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
            text += ends[std::uniform_int_distribution<int>(0, 3)(random)];
        }
        inputs.push_back(text);
    }
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size() < 64 ? input : std::to_string(input.size()) + " bytes");
        const std::vector<OwnedPiece> expected = splitCharacterByCharacter(input);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(input.data(), 1, input.size(), file);
        std::rewind(file);
        plt::PieceReader reader(file);
        plt::Piece piece;
        std::size_t n = 0;
        for (; reader.next(piece); ++n) {
            ASSERT_LT(n, expected.size());
            ASSERT_EQ(piece.text, expected[n].text) << "piece " << n;
            ASSERT_EQ(piece.hasLineEnd, expected[n].hasLineEnd) << "piece " << n;
            ASSERT_EQ(piece.continued, n > 0 && !expected[n - 1].hasLineEnd) << "piece " << n;
        }
        EXPECT_EQ(n, expected.size());
        EXPECT_FALSE(reader.next(piece)) << "stays at the end";
        std::fclose(file);
    }
}

TEST(TrackInput, BlankLineAfterLastPointRepeatsIt)
{
    const ReadResult r = readFrom(header6("\n", "1") + pointLine(55.5, 37.25, "\n") + "\n");
    ASSERT_EQ(r.count, 2);
    // One point line, as the count line says: no alert for the blank line.
    for (const std::string& line : r.status)
        EXPECT_EQ(line.find("alert:"), std::string::npos) << line;
    EXPECT_EQ(r.points[0].x, 37250000);
    EXPECT_EQ(r.points[0].y, 55500000);
    EXPECT_EQ(r.points[1].x, r.points[0].x);
    EXPECT_EQ(r.points[1].y, r.points[0].y);
}

TEST(TrackInput, OwnOutputReadsBackAsATrack)
{
    const std::string own = header6("\r\n") + plt::formatPointLine(55123456, -123, 0, 0) +
                            plt::formatPointLine(-1000000, 37000000, 1, 1);
    const ReadResult r = readFrom(own);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.points[0].y, 55123455); // nearest double lies below, truncated
    EXPECT_EQ(r.points[1].y, -1000000);
    EXPECT_EQ(r.points[1].x, 37000000);
}

TEST(TrackInput, ReceivedTrackWritesFixedHeaderAndCount)
{
    InlineMainThread main;
    RecordingStatus status;
    Potok job(main, status);
    auto block = std::make_shared<ReceivedBlock>();
    block->bytes.resize(3 * ReceivedBlock::RecordSize);
    for (int i = 0; i < 3; ++i)
        platform::writeHandOverRecord(block->bytes.data() + i * ReceivedBlock::RecordSize, {37.5 + i, -55.123456});
    job.receivedTrack = block;
    job.outputFile = std::tmpfile();
    std::int32_t allocated = 0;
    ASSERT_EQ(job.readTrack(allocated), 3);
    EXPECT_EQ(allocated, 1);
    EXPECT_EQ(job.points[2].x, 39500000);
    EXPECT_EQ(job.points[2].y, -55123455);
    std::rewind(job.outputFile);
    char buf[512] = {};
    std::fread(buf, 1, sizeof buf - 1, job.outputFile);
    EXPECT_EQ(std::string(buf), "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                                "Reserved 3\r\n" + Desc + "3\r\n");
    EXPECT_TRUE(status.lines.empty()); // Label1 keeps the hand-over text
    std::fclose(job.outputFile);
}

TEST(PltFormat, ConversionTruncatesTowardZero)
{
    const struct {
        double degrees;
        std::int32_t micro;
    } cases[] = {
        {55.123456, 55123455}, {-55.123456, -55123455}, {55.1234567, 55123456}, {55.5, 55500000},
        {0.0, 0},              {-0.0000009, 0},          {1e300, INT32_MAX},    {-1e300, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plt::toMicroDegrees(c.degrees), c.micro) << c.degrees;
    EXPECT_EQ(plt::toMicroDegrees(std::nan("")), 0);
}

TEST(PltFormat, CoordinateText)
{
    const struct {
        std::int32_t micro;
        const char* text;
    } cases[] = {
        {-123, "-0.000123"},          {-1000000, "-1.000000"},       {0, "0.000000"},
        {55123456, "55.123456"},      {-55123456, "-55.123456"},     {999999, "0.999999"},
        {INT32_MIN, "-2147.483648"},  {INT32_MAX, "2147.483647"},
        // Each count of whole digits, on either side of its bound.
        {9999999, "9.999999"},        {10000000, "10.000000"},       {99000001, "99.000001"},
        {100000010, "100.000010"},    {-179999999, "-179.999999"},   {999999999, "999.999999"},
        {1000000000, "1000.000000"},  {-1000000100, "-1000.000100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plt::formatCoordinate(c.micro), c.text);
    EXPECT_EQ(plt::formatPointLine(55123456, -123, 1, 1), "  55.123456,  -0.000123,1, 1\r\n");
    // The code and the last value as "%d" writes them, at every length.
    for (const std::int32_t n : {0, 9, 10, 99, 100, 999, 1000, 123456, -1, -10, INT32_MAX}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "  1.000000,  -2.500000,%d, %d\r\n", n, -n);
        EXPECT_EQ(plt::formatPointLine(1000000, -2500000, n, -n), expected) << n;
    }
    // The longest line there is.
    EXPECT_EQ(plt::formatPointLine(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN),
              "  -2147.483648,  -2147.483648,-2147483648, -2147483648\r\n");
}

TEST(PltFormat, PointLineReadsAsTheTrackFormatScanReadsIt)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows' C runtime rounds %lf twice, so its scan is no reference; the reader is "
                    "the same code on Linux, where it is checked, and the builds' bytes are compared";
#endif
    // The track format's own scan, every field, as the reference: the usual
    // lines take a quicker road in the reader, every other line the scanner.
    auto scan = [](const std::string& line, double& lat, double& lon, int& code) {
        float altitude = 0;
        int dateWhole = 0, dateFraction = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
        char month[3] = {};
        std::sscanf(line.c_str(), "  %lf ,  %lf ,%d, %f,%d.%d, %d-%c%c%c-%d,%d:%d:%d", &lat, &lon, &code, &altitude,
                    &dateWhole, &dateFraction, &day, &month[0], &month[1], &month[2], &year, &hour, &minute,
                    &second);
    };
    const char* lines[] = {
        "  55.755831,  37.617673,0, 0.0,45000.0, 01-Jan-23,00:00:00",
        "-33.9,151.2,1",
        "55.5 , 37.5 ,  7",
        "\t55.1,\t37.2,\t0",
        "-0.0,-0.000001,0",
        "55.1,37.5,-3",
        "55.1,37.5,+4",
        "55.1,37.5,0.5",
        "55.1,37.5,999999999",
        "55.1,37.5,1234567890",
        "55.1,37.5,-",
        "55.1,37.5",
        "55.1,x",
        "55.,37.5,0",
        ".5,37.5,0",
        "+55.1,37.5,0",
        "55.1e1,37.5,0",
        "0x1p4,37.5,0",
        "55.1\r,37.5,0",
        "12345678901234567890123.5,0.1234567890123456789,0",
        // Either side of the exact short cut: 2^53 and the integer after
        // it, 19 and 20 digits, 22 and 23 digits after the point.
        "9007199254740992,-900719925474099.2,0",
        "9007199254740993,-900719925474099.3,0",
        "1234567890123456789,12345678901234567890,0",
        "0.0000000000000000000001,0.00000000000000000000001,0",
        "0.1,-0.3,0",
        "",
        "garbage",
    };
    for (const std::string line : lines) {
        double lat = 1, lon = 2, expectedLat = 1, expectedLon = 2;
        int code = 3, expectedCode = 3;
        plt::parsePointLine(line, lat, lon, code);
        scan(line, expectedLat, expectedLon, expectedCode);
        EXPECT_EQ(std::memcmp(&lat, &expectedLat, sizeof lat), 0) << line << ": " << lat << " " << expectedLat;
        EXPECT_EQ(std::memcmp(&lon, &expectedLon, sizeof lon), 0) << line << ": " << lon << " " << expectedLon;
        EXPECT_EQ(code, expectedCode) << line;
    }
    // Random decimals of 1 to 20 digits with the point anywhere, as the
    // scanner reads them, bit for bit.
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        const int length = std::uniform_int_distribution<int>(1, 20)(random);
        std::string number = i % 2 ? "-" : "";
        for (int d = 0; d < length; ++d)
            number += static_cast<char>('0' + random() % 10);
        const int point = std::uniform_int_distribution<int>(0, length - 1)(random);
        if (point > 0)
            number.insert(number.size() - static_cast<std::size_t>(point), ".");
        const std::string line = number + "," + number + ",0";
        double lat = 1, lon = 2, expectedLat = 1, expectedLon = 2;
        int code = 3, expectedCode = 3;
        plt::parsePointLine(line, lat, lon, code);
        scan(line, expectedLat, expectedLon, expectedCode);
        ASSERT_EQ(std::memcmp(&lat, &expectedLat, sizeof lat), 0) << line;
        ASSERT_EQ(std::memcmp(&lon, &expectedLon, sizeof lon), 0) << line;
    }
}

TEST(ReceivedBlock, RecordLayoutOfTheHost)
{
    // Four unused bytes, then longitude and latitude as little-endian
    // doubles: 37.5 and -55.25.
    const unsigned char record[platform::HandOverRecordSize] = {
        0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x42, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x4B, 0xC0,
    };
    const platform::HandOverPoint point = platform::readHandOverRecord(record);
    EXPECT_EQ(point.longitude, 37.5);
    EXPECT_EQ(point.latitude, -55.25);
    unsigned char written[platform::HandOverRecordSize];
    platform::writeHandOverRecord(written, point);
    EXPECT_EQ(std::memcmp(written + 4, record + 4, 16), 0);
    EXPECT_EQ(std::memcmp(written, "\0\0\0\0", 4), 0);
}

TEST(ReceivedBlock, WholeRecordsUpToTheLimit)
{
    const struct {
        std::uint64_t size;
        std::size_t kept; // bytes; SIZE_MAX: refused as too large
    } cases[] = {
        {0, 0},
        {19, 0},
        {20, 20},
        {41, 40},
        {std::uint64_t(platform::MaxHandOverBlock) + 1, SIZE_MAX},
        {std::uint64_t(1) << 40, SIZE_MAX},
    };
    for (const auto& c : cases) {
        platform::HandOverRefusal refusal = platform::HandOverRefusal::NoMemory;
        const std::shared_ptr<ReceivedBlock> block = receivedBlockFor(c.size, refusal);
        if (c.kept == SIZE_MAX) {
            EXPECT_EQ(block, nullptr) << c.size;
            EXPECT_EQ(refusal, platform::HandOverRefusal::TooLarge) << c.size;
        } else {
            ASSERT_NE(block, nullptr) << c.size;
            EXPECT_EQ(block->bytes.size(), c.kept) << c.size;
        }
    }
}
