// kordava-opencv-peer: the raster peer (OpenCvPeer.h) as a program of its
// own, so that its peak memory and its whole run can be measured in a fresh
// process as the command-line tool's are.
//   kordava-opencv-peer [--aa] [--count] INPUT OUTPUT RESOLUTION BAND_WIDTH
// --aa draws with LINE_AA; --count prints the band's pixel count.
#include "bench/OpenCvPeer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    bench::OpenCvJob job;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--aa") == 0)
            job.antiAliased = true;
        else if (std::strcmp(argv[i], "--count") == 0)
            job.countBand = true;
    }
    if (argc - i != 4) {
        std::fprintf(stderr, "usage: kordava-opencv-peer [--aa] [--count] INPUT OUTPUT RESOLUTION BAND_WIDTH\n");
        return 2;
    }
    job.input = argv[i];
    job.output = argv[i + 1];
    job.resolution = std::atoi(argv[i + 2]);
    job.bandWidth = std::atoi(argv[i + 3]);
    const bench::OpenCvResult result = bench::runOpenCvPeer(job);
    if (!result.ok)
        return 1;
    if (job.countBand)
        std::printf("band_cells=%lld vertices=%lld holes=%d\n", static_cast<long long>(result.bandCells),
                    static_cast<long long>(result.vertices), result.holes);
    return 0;
}
