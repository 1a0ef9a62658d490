/*
 * Reads a PLT track, draws it as a thick polyline into a mask, and writes the mask's simplified
 * contours back as PLT point lines. Points go from degrees to micro-degrees to cells, and vertices
 * take the reverse path with the same factor, half width and minimums. A failure returns early
 * with `ok` false, though width and height may already be set.
 */
#include "bench/OpenCvPeer.h"

#include "builder/Raster.h"
#include "builder/TrackInput.h"
#include "platform/WholeFile.h"
#include "values/GroundScale.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace bench {

OpenCvResult runOpenCvPeer(const OpenCvJob& job)
{
    const auto start = std::chrono::steady_clock::now();
    OpenCvResult result;
    std::FILE* in = std::fopen(job.input.c_str(), "rb");
    if (!in)
        return result;
    struct Micro {
        std::int32_t lat, lon;
    };
    std::vector<Micro> points;
    char line[256];
    for (int number = 1; std::fgets(line, sizeof line, in); ++number) {
        if (number <= 6)
            continue;
        char* end = nullptr;
        const double lat = std::strtod(line, &end);
        // Skips a line that does not begin with a number directly followed by a comma.
        if (end == line || *end != ',')
            continue;
        const double lon = std::strtod(end + 1, nullptr);
        points.push_back({plt::toMicroDegrees(lat), plt::toMicroDegrees(lon)});
    }
    std::fclose(in);
    if (points.empty())
        return result;

    std::int32_t minX = points[0].lon, maxX = minX, minY = points[0].lat, maxY = minY;
    for (const Micro& p : points) {
        minX = std::min(minX, p.lon);
        maxX = std::max(maxX, p.lon);
        minY = std::min(minY, p.lat);
        maxY = std::max(maxY, p.lat);
    }
    // Half the sum of the extreme latitudes, in whole degrees: 39900000 + 40300000 = 80200000,
    // divided by 2000000, gives 40.
    const double factor = ground::longitudeFactor(
        static_cast<std::int32_t>((static_cast<std::int64_t>(maxY) + minY) / 2000000));
    const int half = job.bandWidth / 2;
    const double res = job.resolution;
    // The added band width leaves room for half a band at either side. With factor 1, a span of
    // 3000, resolution 30 and band width 20, this is 100 + 20 = 120 cells.
    result.width = static_cast<std::int64_t>(factor * (static_cast<double>(maxX) - minX) / res) + job.bandWidth;
    result.height = static_cast<std::int64_t>((static_cast<double>(maxY) - minY) / res) + job.bandWidth;
    // Checked on the 64-bit sizes, before they are narrowed to int and the mask is allocated.
    if (result.width * result.height > Raster::MaxCells)
        return result;
    const int width = static_cast<int>(result.width), height = static_cast<int>(result.height);

    // Rows count downwards while latitude grows upwards, hence the subtraction from `height`: with
    // height 120 and half 10, the lowest latitude lands on row 110.
    std::vector<cv::Point> cells;
    cells.reserve(points.size());
    for (const Micro& p : points)
        cells.emplace_back(static_cast<int>(factor * (static_cast<double>(p.lon) - minX) / res) + half,
                           height - half - static_cast<int>((static_cast<double>(p.lat) - minY) / res));

    cv::Mat mask(height, width, CV_8UC1, cv::Scalar(0));
    cv::polylines(mask, cells, false, cv::Scalar(255), job.bandWidth, job.antiAliased ? cv::LINE_AA : cv::LINE_8);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);

    // Declared outside the branch because the stream in `out` comes from this object, which must
    // live until publish().
    std::optional<platform::WholeFile> whole;
    std::FILE* out = nullptr;
    if (job.publishWhole) {
        whole.emplace(job.output);
        out = whole->open() ? whole->stream() : nullptr;
    } else {
        out = std::fopen(job.output.c_str(), "wb");
    }
    if (!out)
        return result;
    plt::writeLine(out, plt::HeaderLine1);
    plt::writeLine(out, plt::HeaderLine2);
    plt::writeLine(out, plt::HeaderLine3);
    plt::writeLine(out, plt::HeaderLine4);
    plt::writeLine(out, plt::DescriptionLine);
    std::vector<cv::Point> polygon;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        cv::approxPolyDP(contours[i], polygon, 1.0, true);
        // Entry 3 of a hierarchy record is the parent contour; under RETR_CCOMP only holes have
        // one.
        if (hierarchy[i][3] >= 0)
            ++result.holes;
        // The first vertex of each contour carries code 1 and the rest 0, which marks where a new
        // outline begins.
        std::int32_t code = 1;
        for (const cv::Point& c : polygon) {
            // Undoes the cell mapping: row 110 of height 120 with half 10 gives 0 and so minY
            // again.
            const auto lat = static_cast<std::int32_t>((height - c.y - half) * res + minY);
            const auto lon = static_cast<std::int32_t>((c.x - half) * res / factor + minX);
            const std::string text = plt::formatPointLine(lat, lon, code, 0);
            std::fwrite(text.data(), 1, text.size(), out);
            code = 0;
            ++result.vertices;
        }
    }
    // fclose flushes what is still buffered, so a late write error shows up here.
    result.ok = whole ? whole->publish() : std::fclose(out) == 0;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (job.countBand)
        result.bandCells = cv::countNonZero(mask);
    return result;
}

} // namespace bench
