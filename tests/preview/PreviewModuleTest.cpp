// The command line and the GUI toolkit: a build without a preview maps none
// of the toolkit, the preview module draws what the linked preview draws,
// and a missing module costs the picture, not the build.
#include "preview/Preview.h"
#include "preview/PreviewModule.h"
#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;

TEST(PreviewModule, OnlyAPreviewLoadsTheGuiToolkit)
{
    TempDir dir;
    const std::string sample = cli_process::sample(), out = dir.path("o.plt");
    const struct {
        const char* tag;
        std::vector<std::string> args;
        bool preview;
    } cases[] = {
        {"version", {"--version"}, false},
        {"build", {sample, out}, false},
        {"export", {"--export", dir.path("a.geojson"), sample, out}, false},
        {"preview", {"--preview", dir.path("p.png"), sample, out}, true},
    };
    for (const auto& c : cases) {
        const std::string loaded = cli_process::loadedLibraries(dir, c.args, c.tag);
        // The loader's log names every object it opens: the C library in each run.
        ASSERT_TRUE(cli_process::contains(loaded, "libc.so")) << c.tag;
        EXPECT_EQ(cli_process::contains(loaded, "libQt6Gui"), c.preview) << c.tag;
        EXPECT_EQ(cli_process::contains(loaded, "libQt6"), c.preview) << c.tag;
        EXPECT_EQ(cli_process::contains(loaded, "kordava-polygon-preview"), c.preview) << c.tag;
        // GDAL only for the GIS formats (tests/formats).
        EXPECT_FALSE(cli_process::contains(loaded, "libgdal")) << c.tag;
        EXPECT_FALSE(cli_process::contains(loaded, "kordava-polygon-ogr")) << c.tag;
    }
}

// The window links the preview; the command line loads it: same bytes.
TEST(PreviewModule, ModuleWritesTheLinkedPreviewsBytes)
{
    TempDir dir;
    PreviewScene scene;
    scene.track = {{0, 0}, {400, 900}, {1200, 300}};
    scene.outer = {{-100, -100}, {-100, 1000}, {1300, 1000}, {1300, -100}};
    scene.inner = {{{300, 300}, {600, 300}, {450, 600}}};
    scene.title = "Кольцо";
    scene.permittedDeviation = 33.378f;
    scene.metresPerUnit = 0.11;

    std::string error;
    ASSERT_TRUE(writePreview(scene, dir.path("linked.png"), error)) << error;
    ASSERT_TRUE(writePreviewWithModule(KORDAVA_PREVIEW_MODULE_PATH, scene, dir.path("module.png"), error)) << error;
    const std::string linked = readFile(dir.path("linked.png"));
    EXPECT_GT(linked.size(), 1000u);
    EXPECT_EQ(readFile(dir.path("module.png")), linked);

    EXPECT_FALSE(writePreviewWithModule(KORDAVA_PREVIEW_MODULE_PATH, scene, dir.path("no/such/p.png"), error));
    // The module's error is the linked preview's, cause and all.
    std::string linkedError;
    EXPECT_FALSE(writePreview(scene, dir.path("no/such/p.png"), linkedError));
    EXPECT_EQ(error, linkedError);
    EXPECT_EQ(error.rfind("cannot write " + dir.path("no/such/p.png") + ": ", 0), 0u) << error;
}

// A tool installed without its module: builds as ever; a preview asked for
// is an alert and exit status 1, as for a picture that cannot be written.
TEST(PreviewModule, MissingModuleIsAnAlertNotAFailedBuild)
{
    TempDir dir;
    const std::string alone = dir.path("kordava-polygon-cli");
    std::filesystem::copy_file(KORDAVA_CLI_PATH, alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);

    const cli_process::Result plain = cli_process::run(dir, {cli_process::sample(), dir.path("a.plt")}, "", alone);
    EXPECT_EQ(plain.status, 0) << plain.err;

    const std::string png = dir.path("p.png");
    const cli_process::Result r =
        cli_process::run(dir, {"--preview", png, cli_process::sample(), dir.path("b.plt")}, "", alone);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "alert: preview: the preview module cannot be loaded: " +
                                                 dir.path("kordava-polygon-preview.so")))
        << r.err;
    EXPECT_TRUE(cli_process::contains(r.err, "\nsummary: built;")) << r.err;
    EXPECT_EQ(readFile(dir.path("b.plt")), readFile(dir.path("a.plt")));
    EXPECT_FALSE(fileExists(png));
}
