// The speed figures of the program beside the references they are judged against, all in one
// process so that Google Benchmark can interleave their repetitions on a busy machine:
//   tavix_bench --make-inputs DIR SAMPLE_TREE   lays out the inputs
//   tavix_bench --peak-rss DIR                  prints VmHWM after loading the big album page
//   tavix_bench --zoom-peak-rss DIR             prints VmHWM after a zoom click on a huge layer
//   tavix_bench --catalog-peak-rss DIR TREE     prints VmHWM after start-up and a hair-style page
//   tavix_bench --face-peak-rss DIR             prints VmHWM with the face model read and a
//                                               12-MP photo shown and analysed
//   tavix_bench --items-peak-rss DIR            prints VmHWM with a 12-MP photo and nine
//                                               2000 x 2000 items shown
//   tavix_bench --transparent-items-peak-rss DIR  the same with nine transparent items
//   tavix_bench --tracker-figures               prints the live mirror's figures: the camera
//                                               window drawing a look on the recorded sequence
//   TAVIX_BENCH_DATA=DIR tavix_bench [benchmark flags]
#include "BenchInputs.h"
#include "PeakRss.h"
#include "TrackerFigures.h"
#include "catalog/PageLoaders.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "doc/Categories.h"
#include "doc/LookFile.h"
#include "doc/LookHistory.h"
#include "doc/Render.h"
#include "face/FaceModel.h"
#include "forms/TImage.h"
#include "imaging/Blend.h"
#include "imaging/Composite.h"
#include "imaging/Jpeg.h"
#include "imaging/Pixels.h"
#include "imaging/Rotate.h"
#include "imaging/TransparentLayer.h"
#include "support/FakePlatform.h"
#include "ui/EditHistory.h"
#include "ui/FaceService.h"
#include "ui/FrmCompare.h"
#include "ui/FrmTavix.h"
#include "ui/Stage.h"
#include "ui/TavixWindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace tavix::bench {
namespace {

QString DataDir() {
    return qEnvironmentVariable("TAVIX_BENCH_DATA");
}

// The installed face model; every other figure runs with none (main() hides it), as before the
// model existed, so its background reading disturbs nothing else.
QString& InstalledFaceModel() {
    static QString path;
    return path;
}
const char kNoFaceModel[] = "/nonexistent/face-model.dat";

QString DataPath(const QString& relative) {
    return QDir(DataDir()).filePath(relative);
}

// Runs a tool to the end with its output discarded and adds the processor time it used to
// `cpuSeconds`; false when it could not run or failed.
bool RunTool(const std::vector<std::string>& args, double& cpuSeconds) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times tool runs: wall time as usual, and the tools' own processor time as the counter
// "tool_cpu_ms" (per iteration), which a busy machine disturbs far less.
class ToolTimer {
public:
    explicit ToolTimer(benchmark::State& state) : state_(state) {}
    ~ToolTimer() {
        state_.counters["tool_cpu_ms"] =
            benchmark::Counter(cpuSeconds_ * 1e3, benchmark::Counter::kAvgIterations);
    }
    void run(const std::vector<std::string>& args) {
        if (!RunTool(args, cpuSeconds_))
            state_.SkipWithError("the reference tool failed");
    }

private:
    benchmark::State& state_;
    double cpuSeconds_ = 0;
};

std::string BigPhoto(int i) {
    return DataPath(QStringLiteral("big/photo%1.jpg").arg(i)).toStdString();
}

// The main window started on the tree with the five big photos, its album page shown.
struct StartedWindow {
    FakePlatform platform;
    std::unique_ptr<ScopedPlatform> scoped;
    std::unique_ptr<TavixWindows> windows;

    explicit StartedWindow(const QString& appDir) {
        scoped = std::make_unique<ScopedPlatform>(platform);
        TFrmTavix::setApplicationDirectoryForTests(appDir);
        windows = std::make_unique<TavixWindows>();
        windows->FrmTavix->show();
        QCoreApplication::processEvents();
    }
    ~StartedWindow() {
        windows.reset();
        TFrmTavix::setApplicationDirectoryForTests(QString());
    }
    TFrmTavix& w() const { return *windows->FrmTavix; }
};

// Made once and kept to the end of the process (it must not outlive the application object).
StartedWindow& BigAlbumWindow() {
    static auto* window = new StartedWindow(DataPath(QStringLiteral("app12")));
    return *window;
}

// --- (1) a strip page of five 12-megapixel album photos ---

void BM_AlbumPage(benchmark::State& state) {
    TFrmTavix& w = BigAlbumWindow().w();
    for (auto _ : state) {
        w.ImgBtAlmbClick();
        benchmark::DoNotOptimize(w.ImgScobox[4]->Picture().constBits());
    }
}
BENCHMARK(BM_AlbumPage)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Djpeg5(benchmark::State& state) {
    ToolTimer tool(state);
    for (auto _ : state) {
        for (int i = 1; i <= 5; ++i)
            tool.run({"djpeg", "-outfile", "/dev/null", BigPhoto(i)});
    }
}
BENCHMARK(BM_Djpeg5)->Unit(benchmark::kMillisecond);

// What launching djpeg/cjpeg costs by itself, taken off the reference times.
void BM_DjpegLaunch(benchmark::State& state) {
    const std::string tiny = DataPath(QStringLiteral("tiny.jpg")).toStdString();
    ToolTimer tool(state);
    for (auto _ : state)
        tool.run({"djpeg", "-outfile", "/dev/null", tiny});
}
BENCHMARK(BM_DjpegLaunch)->Unit(benchmark::kMillisecond);

void BM_CjpegLaunch(benchmark::State& state) {
    const std::string tiny = DataPath(QStringLiteral("tiny.ppm")).toStdString();
    ToolTimer tool(state);
    for (auto _ : state)
        tool.run({"cjpeg", "-quality", "100", "-baseline", "-outfile", "/dev/null", tiny});
}
BENCHMARK(BM_CjpegLaunch)->Unit(benchmark::kMillisecond);

// --- (2) applying one of them to the photo layer ---

void BM_ApplyPhoto(benchmark::State& state) {
    TFrmTavix& w = BigAlbumWindow().w();
    w.ImgBtAlmbClick();
    for (auto _ : state) {
        w.ImgScoboxClick(w.ImgScobox[1], w.SlotItemImage[1].get());
        benchmark::DoNotOptimize(w.ImgPhoto->Picture().constBits());
    }
    if (w.ImgPhoto->Picture().width() != 4000)
        state.SkipWithError("the photo layer did not receive the full picture");
}
BENCHMARK(BM_ApplyPhoto)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The full decode alone, into a new picture, to show what the click adds around it.
void BM_DecodeFull(benchmark::State& state) {
    const QString path = QString::fromStdString(BigPhoto(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadJpegFile(path).constBits());
}
BENCHMARK(BM_DecodeFull)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Djpeg1(benchmark::State& state) {
    ToolTimer tool(state);
    for (auto _ : state)
        tool.run({"djpeg", "-outfile", "/dev/null", BigPhoto(2)});
}
BENCHMARK(BM_Djpeg1)->Unit(benchmark::kMillisecond);

// --- (3) saving at scale 4 with nine overlays ---

const SaveScene& Scene() {
    static const SaveScene scene = MakeSaveScene(LoadJpegFile(QString::fromStdString(BigPhoto(1))));
    return scene;
}

void BM_SaveScale4(benchmark::State& state) {
    const SaveScene& scene = Scene();
    const QString out = QDir::temp().filePath(QStringLiteral("tavix-bench-save.jpg"));
    for (auto _ : state) {
        const QByteArray jpeg = SceneJpeg(scene, 4, 100);
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            state.SkipWithError("cannot write the saved picture");
    }
    QFile::remove(out);
}
BENCHMARK(BM_SaveScale4)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_CompositeScale4(benchmark::State& state) {
    const SaveScene& scene = Scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneComposite(scene, 4).constBits());
}
BENCHMARK(BM_CompositeScale4)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_CjpegComposite(benchmark::State& state) {
    const std::string ppm = DataPath(QStringLiteral("composite.ppm")).toStdString();
    ToolTimer tool(state);
    for (auto _ : state)
        tool.run({"cjpeg", "-quality", "100", "-baseline", "-outfile", "/dev/null", ppm});
}
BENCHMARK(BM_CjpegComposite)->Unit(benchmark::kMillisecond);

// --- (4) layer edits of a 2000 x 2000 layer against one copy of it ---

const QImage& Layer2000() {
    static const QImage layer = PhotoLikePicture(2000, 2000, 5);
    return layer;
}

const QImage& Necklace2000() {
    static const QImage layer = RingPicture(2000, 2000, 6);
    return layer;
}

void BM_Copy2000(benchmark::State& state) {
    const QImage& layer = Layer2000();
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.copy().constBits());
}
BENCHMARK(BM_Copy2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Rotate2000(benchmark::State& state) {
    const QImage& layer = Layer2000();
    const LayerGeometry shown{100, 100, 300, 300};
    for (auto _ : state)
        benchmark::DoNotOptimize(RotateLayerPicture(layer, 30, shown).picture.constBits());
}
BENCHMARK(BM_Rotate2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same rotation of an item layer as the catalog has them: the item on a white ground.
void BM_RotateNecklace2000(benchmark::State& state) {
    const LayerGeometry shown{100, 100, 300, 300};
    for (auto _ : state)
        benchmark::DoNotOptimize(RotateLayerPicture(Necklace2000(), 30, shown).picture.constBits());
}
BENCHMARK(BM_RotateNecklace2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_BlendGlasses(benchmark::State& state) {
    const QImage glasses = RingPicture(200, 70, 8);
    const QImage& photo = Scene().photo;
    const LayerGeometry photoShown = Scene().photoShown;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BlendLayerOntoBase(glasses, {230, 150, 200, 70}, photo, photoShown, 130).constBits());
}
BENCHMARK(BM_BlendGlasses)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_Blend2000(benchmark::State& state) {
    const QImage& photo = Scene().photo;
    const LayerGeometry photoShown = Scene().photoShown;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BlendLayerOntoBase(Necklace2000(), {150, 50, 300, 300}, photo, photoShown, 130)
                .constBits());
}
BENCHMARK(BM_Blend2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Shadow2000(benchmark::State& state) {
    const QImage& photo = Scene().photo;
    const LayerGeometry photoShown = Scene().photoShown;
    for (auto _ : state) {
        QImage target = Necklace2000().copy();
        DrawDropShadow(Necklace2000(), {150, 50, 300, 300}, photo, photoShown, kShadowCount,
                       kShadowStep, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Shadow2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A keyed picture with its white taken out: each pixel's lightest share becomes transparency, so
// flattened onto white it is the keyed picture again.
QImage WhiteTakenOut(const QImage& keyed) {
    QImage out(keyed.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < keyed.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(keyed.constScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            const std::uint32_t r = (s[x] >> 16) & 0xffu, g = (s[x] >> 8) & 0xffu, b = s[x] & 0xffu;
            const std::uint32_t m = std::min({r, g, b});
            d[x] = ((255u - m) << 24) | ((r - m) << 16) | ((g - m) << 8) | (b - m);
        }
    }
    return out;
}

// A transparent item of 2000 x 2000 drawn over a photo, as a composite at scale 4 draws a layer
// shown at 500 x 500: the ring of Necklace2000 with its white taken out.
const QImage& TransparentNecklace2000() {
    static const QImage item = WhiteTakenOut(Necklace2000());
    return item;
}

// The photo the item is drawn over: the scene's photo as a scale-4 composite holds it.
const QImage& CompositeTarget4() {
    static const QImage target =
        StretchToSize(Scene().photo, Scene().photoShown.width * 4, Scene().photoShown.height * 4);
    return target;
}

void DrawTransparent(benchmark::State& state, const LayerGeometry& shown, double angle, bool shadow,
                     int scale) {
    QImage target = CompositeTarget4().copy(); // drawn over again and again: the cost is alike
    const LayerGeometry& photo = Scene().photoShown;
    const TransparentItem item{TransparentNecklace2000(), shown, angle, false, 255, shadow};
    for (auto _ : state) {
        DrawTransparentLayer(target, item, {QPoint(photo.left, photo.top), scale, {}});
        benchmark::DoNotOptimize(target.constBits());
    }
}

// The whole item at its own size, unturned: the layer's pixels laid "over" the photo's.
void BM_Transparent2000(benchmark::State& state) {
    const LayerGeometry& photo = Scene().photoShown;
    DrawTransparent(state, {photo.left - 5, photo.top + 10, 500, 500}, 0, false, 4);
}
BENCHMARK(BM_Transparent2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same turned by 30 degrees: every pixel sampled bilinearly.
void BM_Transparent2000Turned(benchmark::State& state) {
    const LayerGeometry& photo = Scene().photoShown;
    DrawTransparent(state, {photo.left - 5, photo.top + 10, 500, 500}, 30, false, 4);
}
BENCHMARK(BM_Transparent2000Turned)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Shown at 150 x 150 at scale 4 (600 x 600 pixels): area-averaged down first.
void BM_Transparent2000Reduced(benchmark::State& state) {
    const LayerGeometry& photo = Scene().photoShown;
    DrawTransparent(state, {photo.left + 100, photo.top + 50, 150, 150}, 0, false, 4);
}
BENCHMARK(BM_Transparent2000Reduced)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The whole item with the necklace's shadow under it.
void BM_Transparent2000Shadow(benchmark::State& state) {
    const LayerGeometry& photo = Scene().photoShown;
    DrawTransparent(state, {photo.left - 5, photo.top + 10, 500, 500}, 0, true, 4);
}
BENCHMARK(BM_Transparent2000Shadow)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- (5) start-up to the first shown window ---

// Start-up on `tree`; with `reopenPackage` the package is opened afresh each time, as each run
// of the program opens it once.
void Startup(benchmark::State& state, const QString& tree, bool reopenPackage = false) {
    const QString appDir = DataPath(tree);
    for (auto _ : state) {
        {
            StartedWindow window(appDir);
            window.w().repaint();
            if (window.w().ImgPhoto->PictureEmpty())
                state.SkipWithError("start-up put no photo on the stage");
            state.PauseTiming();
        }
        if (reopenPackage)
            ForgetOpenedPackagesForTests();
        state.ResumeTiming();
    }
}

void BM_Startup5(benchmark::State& state) {
    Startup(state, QStringLiteral("app5"));
}
BENCHMARK(BM_Startup5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Startup2000(benchmark::State& state) {
    Startup(state, QStringLiteral("app2000"));
}
BENCHMARK(BM_Startup2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- (8) a catalog of 5,000 items beside the sample catalog ---

void BM_StartupSampleCatalog(benchmark::State& state) {
    Startup(state, QStringLiteral("app5"), true);
}
BENCHMARK(BM_StartupSampleCatalog)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_StartupBigCatalog(benchmark::State& state) {
    Startup(state, QStringLiteral("appbig"), true);
}
BENCHMARK(BM_StartupBigCatalog)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The first hair-style page (the same five items in both packages), with the package open.
// The start-up figures forget every opened package after each round, so the package is opened
// (and its first page shown once) before the timing: otherwise whichever repetition follows a
// start-up round would also time the package's opening, which the start-up figures measure.
void PackagePage(benchmark::State& state, const QString& tree) {
    const QString package = DataPath(tree + QStringLiteral("/dat/pic.dat"));
    SlotPage page;
    PackagePageExtras extras;
    if (!LoadPackagePage(page, extras, QStringLiteral("HS"), package, 1))
        state.SkipWithError("the hair-style page is not complete");
    for (auto _ : state) {
        if (!LoadPackagePage(page, extras, QStringLiteral("HS"), package, 1))
            state.SkipWithError("the hair-style page is not complete");
        benchmark::DoNotOptimize(page.slot[4].itemPicture.constBits());
    }
}

void BM_PackagePageSample(benchmark::State& state) {
    PackagePage(state, QStringLiteral("app5"));
}
BENCHMARK(BM_PackagePageSample)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_PackagePageBig(benchmark::State& state) {
    PackagePage(state, QStringLiteral("appbig"));
}
BENCHMARK(BM_PackagePageBig)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- the stretched display of a 12-megapixel photo on the 489 x 506 layer ---

// The stage drawing a composition of the photo alone.
struct PhotoStage {
    Composition composition;
    TStage stage{nullptr, QStringLiteral("ScoBxShow")};
};

PhotoStage& PhotoOnStage() {
    static PhotoStage* s = [] {
        auto* p = new PhotoStage;
        p->composition = Composition::Standard(QRect(0, 0, 489, 506), QRect(8, 472, 100, 30));
        p->composition.setPhoto(Scene().photo);
        p->stage.resize(489, 507);
        p->stage.setComposition(&p->composition);
        return p;
    }();
    return *s;
}

// Repaints as the window does them: the stretched part is kept, so this is a blit.
void BM_PaintCached(benchmark::State& state) {
    PhotoStage& s = PhotoOnStage();
    QImage canvas(s.stage.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&canvas);
        s.stage.render(&painter);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_PaintCached)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The paint after a size change, which stretches from the full picture once.
void BM_PaintResized(benchmark::State& state) {
    PhotoStage& s = PhotoOnStage();
    const int photo = s.composition.photoIndex();
    QImage canvas(s.stage.size(), QImage::Format_RGB32);
    int flip = 0;
    for (auto _ : state) {
        s.composition.setPlace(photo, QRect(0, 0, 489, 506 + (flip ^= 1)));
        s.stage.layerChanged(photo);
        QPainter painter(&canvas);
        s.stage.render(&painter);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_PaintResized)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// --- the photo layer zoomed to its growth limit ---

// The 12-megapixel photo on the photo layer (put there directly, so that a process of its own
// holds no album page) as the layer the zoom buttons act on.
TFrmTavix& HugePhotoWindow() {
    TFrmTavix& w = BigAlbumWindow().w();
    if (w.ImgPhoto->Picture().width() != 4000)
        w.liveComposition().setPhoto(LoadJpegFile(QString::fromStdString(BigPhoto(2))));
    w.State.EditLayer = w.ImgPhoto;
    return w;
}

// The photo layer at its growth limit: one quick step past twice the picture's width, about
// 8800 x 6600, centred on the stage.
void PlaceAtGrowthLimit(TFrmTavix& w) {
    const int width = 2 * w.ImgPhoto->Picture().width() * 11 / 10;
    const int height = 2 * w.ImgPhoto->Picture().height() * 11 / 10;
    w.liveComposition().setPlace(w.stageIndexOf(w.ImgPhoto),
                                 QRect((623 - width) / 2, (525 - height) / 2, width, height));
}

// One fine zoom click on the huge layer and the stage's repaint after it.
bool ZoomClickAndPaint(TFrmTavix& w) {
    const int before = w.ImgPhoto->Width();
    w.ImgBtZoomOutClick();
    w.ScoBxShow->repaint();
    return w.ImgPhoto->Width() < before;
}

void BM_ZoomHugeLayer(benchmark::State& state) {
    TFrmTavix& w = HugePhotoWindow();
    for (auto _ : state) {
        state.PauseTiming();
        PlaceAtGrowthLimit(w);
        state.ResumeTiming();
        if (!ZoomClickAndPaint(w))
            state.SkipWithError("the zoom click did not change the layer");
    }
    // The window is shared with the other figures: give the layer back its usual place.
    w.liveComposition().setPlace(w.stageIndexOf(w.ImgPhoto), QRect(88, 7, 489, 506));
}
BENCHMARK(BM_ZoomHugeLayer)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- (10) a large keyed item nudged over the 12-MP photo ---

// The 2000 x 2000 keyed items of a full look, one for each item layer (nine with the ear drop's
// twin), each a picture of its own.
const std::vector<QImage>& LargeItems() {
    static const std::vector<QImage> items = [] {
        std::vector<QImage> out;
        for (unsigned seed = 21; seed < 30; ++seed)
            out.push_back(RingPicture(2000, 2000, seed));
        return out;
    }();
    return items;
}

// The item layers, bottom to top: each category's, its twin just under it.
std::vector<const StageLayer*> ItemLayers(const TFrmTavix& w) {
    std::vector<const StageLayer*> layers;
    for (const Category* c : CategoriesByStack()) {
        if (const StageLayer* twin = w.twinOf(*c))
            layers.push_back(twin);
        layers.push_back(w.layerOf(*c));
    }
    return layers;
}

// A 2000 x 2000 keyed item at its own size on `layer`, over the middle of the stage.
void ShowLargeItem(TFrmTavix& w, const StageLayer* layer, const QImage& item) {
    Composition& c = w.liveComposition();
    const int index = w.stageIndexOf(layer);
    c.setShown(
        index, item,
        QRect((623 - item.width()) / 2, (525 - item.height()) / 2, item.width(), item.height()));
    c.setVisible(index, true);
}

// Nudges of the necklace showing `item` (2000 x 2000, over the 12-MP photo), alternately right
// and left, each with the stage's repaint after it.
void NudgeItem(benchmark::State& state, const QImage& item, bool transparent) {
    TFrmTavix& w = HugePhotoWindow();
    const StageLayer* necklace = w.layerOf(CategoryByPrefix("NL"));
    ShowLargeItem(w, necklace, item);
    if (necklace->data().transparent != transparent)
        state.SkipWithError("the item did not become the kind of layer measured");
    w.State.EditLayer = necklace;
    w.ScoBxShow->repaint();
    bool right = true;
    for (auto _ : state) {
        const int before = necklace->Left();
        if (right)
            w.ImgBtNarrowRClick();
        else
            w.ImgBtNarrowLClick();
        w.ScoBxShow->repaint();
        if (necklace->Left() == before)
            state.SkipWithError("the nudge did not move the item");
        right = !right;
    }
    // The window is shared with the other figures.
    w.liveComposition().setVisible(w.stageIndexOf(necklace), false);
    w.State.EditLayer = w.ImgPhoto;
}

// A keyed item; run once more with QT_SCALE_FACTOR=2 for a display ratio of 2.
void BM_NudgeLargeItem(benchmark::State& state) {
    NudgeItem(state, LargeItems().front(), false);
}
BENCHMARK(BM_NudgeLargeItem)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- (11) items with transparency: a 2000 x 2000 one nudged over the 12-MP photo, a full look
// of them saved at scale 4 ---

// The look of LargeItems() with their white taken out: nine 2000 x 2000 transparent items.
const std::vector<QImage>& LargeTransparentItems() {
    static const std::vector<QImage> items = [] {
        std::vector<QImage> out;
        for (const QImage& keyed : LargeItems())
            out.push_back(WhiteTakenOut(keyed));
        return out;
    }();
    return items;
}

// A transparent item, drawn smoothly with its shadow; also run at display ratio 2.
void BM_NudgeTransparentItem(benchmark::State& state) {
    NudgeItem(state, LargeTransparentItems().front(), true);
}
BENCHMARK(BM_NudgeTransparentItem)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The save scene of (3) with its nine items made transparent: the same photo, places and
// pictures, their white taken out.
const Composition& TransparentLook() {
    static const Composition look = [] {
        TFrmTavix& w = HugePhotoWindow();
        Composition c = w.CaptureComposition();
        const int photo = w.stageIndexOf(w.ImgPhoto);
        c.setPlace(photo, QRect(Scene().photoShown.left, Scene().photoShown.top,
                                Scene().photoShown.width, Scene().photoShown.height));
        const std::vector<const StageLayer*> layers = ItemLayers(w);
        for (std::size_t i = 0; i < layers.size() && i < Scene().layers.size(); ++i) {
            const LayerGeometry& g = Scene().layers[i].geometry;
            const int index = w.stageIndexOf(layers[i]);
            c.setShown(index, WhiteTakenOut(Scene().layers[i].picture),
                       QRect(g.left, g.top, g.width, g.height));
            c.setVisible(index, true);
        }
        return c;
    }();
    return look;
}

// Saving that look at scale 4 as the save button does: composed and encoded in one pass.
void BM_SaveScale4Transparent(benchmark::State& state) {
    const Composition& look = TransparentLook();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderCompositeJpeg(look, 4, 100).size());
}
BENCHMARK(BM_SaveScale4Transparent)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Its reference: cjpeg at quality 100 of the same composite, written once beside the inputs.
void BM_CjpegTransparentComposite(benchmark::State& state) {
    const QString ppm = DataPath(QStringLiteral("composite-transparent.ppm"));
    if (!QFileInfo::exists(ppm) && !WritePpm(ppm, RenderComposite(TransparentLook(), 4))) {
        state.SkipWithError("cannot write the transparent look's composite");
        return;
    }
    ToolTimer tool(state);
    for (auto _ : state)
        tool.run(
            {"cjpeg", "-quality", "100", "-baseline", "-outfile", "/dev/null", ppm.toStdString()});
}
BENCHMARK(BM_CjpegTransparentComposite)->Unit(benchmark::kMillisecond);

// --- (8) the face: analysing a shown 12-MP photo, a camera frame analysed and fitted from its
// last box, and start-up with the model present ---

const FaceModel* Faces() {
    static const std::shared_ptr<FaceModel> model =
        QFileInfo::exists(InstalledFaceModel()) ? FaceModel::load(InstalledFaceModel()) : nullptr;
    return model.get();
}

// The sample photograph's face on a 4000 x 3000 photo, as a shop's camera gives it.
const QImage& FacePhoto12Mp() {
    static const QImage photo = [] {
        QImage canvas(4000, 3000, QImage::Format_RGB32);
        canvas.fill(QColor(190, 186, 178));
        const QImage face =
            LoadJpegFile(QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"))
                .scaledToHeight(3000, Qt::SmoothTransformation);
        QPainter(&canvas).drawImage((canvas.width() - face.width()) / 2, 0, face);
        return canvas;
    }();
    return photo;
}

void BM_FaceAnalyse(benchmark::State& state) {
    if (Faces() == nullptr) {
        state.SkipWithError("no face model installed");
        return;
    }
    const QImage& photo = FacePhoto12Mp();
    for (auto _ : state) {
        const std::optional<FaceLandmarks> face = Faces()->analyse(photo);
        if (!face)
            state.SkipWithError("no face found on the 12-MP photo");
        benchmark::DoNotOptimize(face);
    }
}
BENCHMARK(BM_FaceAnalyse)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A camera frame of 640 x 480 with the sample photograph's face filling its height, as a live
// mirror would get it.
const QImage& FaceFrame640() {
    static const QImage frame = [] {
        QImage canvas(640, 480, QImage::Format_RGB32);
        canvas.fill(QColor(120, 128, 136));
        const QImage face =
            LoadJpegFile(QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"))
                .scaledToHeight(480, Qt::SmoothTransformation);
        QPainter(&canvas).drawImage((canvas.width() - face.width()) / 2, 0, face);
        return canvas;
    }();
    return frame;
}

// The full analysis of one frame: what a live mirror pays when it has lost the face.
void BM_FaceFrameAnalyse(benchmark::State& state) {
    if (Faces() == nullptr) {
        state.SkipWithError("no face model installed");
        return;
    }
    for (auto _ : state) {
        const std::optional<FaceLandmarks> face = Faces()->analyse(FaceFrame640());
        if (!face)
            state.SkipWithError("no face found on the frame");
        benchmark::DoNotOptimize(face);
    }
}
BENCHMARK(BM_FaceFrameAnalyse)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The points of the same frame from the box the analysis found: what it pays in between.
void BM_FaceFramePointsInBox(benchmark::State& state) {
    if (Faces() == nullptr) {
        state.SkipWithError("no face model installed");
        return;
    }
    const std::optional<FaceLandmarks> found = Faces()->analyse(FaceFrame640());
    if (!found) {
        state.SkipWithError("no face found on the frame");
        return;
    }
    for (auto _ : state) {
        const std::optional<FaceLandmarks> face = Faces()->pointsInBox(FaceFrame640(), found->box);
        if (!face)
            state.SkipWithError("no points in the found box");
        benchmark::DoNotOptimize(face);
    }
}
BENCHMARK(BM_FaceFramePointsInBox)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// Start-up to the first painted photo with the model present, timed as BM_Startup5. The model's
// reading is due once the window has painted; the round checks that it is due and ends before it
// begins. Letting it run (untimed) made the next round's start-up about a third slower on two
// cores, behind 100 MB of freed allocations, which no launch of the program meets; the reading's
// own cost is in BM_LaunchToFitReady.
void BM_Startup5FaceModel(benchmark::State& state) {
    const QString appDir = DataPath(QStringLiteral("app5"));
    if (!QFileInfo(InstalledFaceModel()).isFile()) {
        state.SkipWithError("no face model installed");
        return;
    }
    for (auto _ : state) {
        qputenv("TAVIX_FACE_MODEL", InstalledFaceModel().toLocal8Bit());
        {
            StartedWindow window(appDir);
            window.w().repaint();
            if (window.w().ImgPhoto->PictureEmpty())
                state.SkipWithError("start-up put no photo on the stage");
            state.PauseTiming();
            // Read within the timed part, the figure would include it: that is not how the
            // program starts, and a change that made it so would show here as a skipped figure.
            if (window.w().Faces->modelState() != FaceService::Model::NotLoaded)
                state.SkipWithError("the face model's reading began before the first paint");
        }
        qputenv("TAVIX_FACE_MODEL", kNoFaceModel);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Startup5FaceModel)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The model read alone, as the worker does it behind the window; releasing the model is not
// part of it.
void BM_FaceModelRead(benchmark::State& state) {
    if (!QFileInfo::exists(InstalledFaceModel())) {
        state.SkipWithError("no face model installed");
        return;
    }
    for (auto _ : state) {
        std::shared_ptr<FaceModel> model = FaceModel::load(InstalledFaceModel());
        benchmark::DoNotOptimize(model.get());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FaceModelRead)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The fit button can be clicked: the model is read and the start-up photo analysed.
bool FitButtonReady(const TFrmTavix& w) {
    return w.ImgBtFaceFit->artworkName() == QLatin1String("ImgBtFaceFit");
}

// From the launch on the tree of BM_Startup5 to the fit button ready, as a user waits for it:
// the start-up, the model read and the analysis of the first photo, however they overlap. That
// photo holds a face, as a customer's does (one without would send the analysis on to a second,
// larger pass). The event loop sleeps until the worker reports, so the wait takes no processor
// time of its own.
void BM_LaunchToFitReady(benchmark::State& state) {
    const QString appDir = DataPath(QStringLiteral("app5"));
    for (auto _ : state) {
        qputenv("TAVIX_FACE_MODEL", InstalledFaceModel().toLocal8Bit());
        {
            StartedWindow window(appDir);
            TFrmTavix& w = window.w();
            while (!FitButtonReady(w)) {
                const FaceService::Model model = w.Faces->modelState();
                if (model == FaceService::Model::Missing || model == FaceService::Model::Failed) {
                    state.SkipWithError("the face model could not be read");
                    break;
                }
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            state.PauseTiming();
        }
        qputenv("TAVIX_FACE_MODEL", kNoFaceModel);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToFitReady)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- (11) looks: opening one, a page of a customer's history, the compare window ---

// A window of its own: opening looks replaces its whole composition.
StartedWindow& LookWindow() {
    static auto* window = new StartedWindow(DataPath(QStringLiteral("app12")));
    return *window;
}

// The 12-MP album photo as it came from its file and nine items of a catalog's size, saved once
// as a look file.
const QString& BigLookFile() {
    static const QString path = [] {
        TFrmTavix& w = LookWindow().w();
        w.ImgBtAlmbClick();
        w.ImgScoboxClick(w.ImgScobox[1], w.SlotItemImage[1].get());
        const std::vector<const StageLayer*> layers = ItemLayers(w);
        for (std::size_t i = 0; i < layers.size(); ++i)
            ShowLargeItem(w, layers[i], RingPicture(600, 600, 40u + static_cast<unsigned>(i)));
        const Composition look = w.CaptureComposition();
        const QString out = QDir::temp().filePath(QStringLiteral("tavix-bench-12mp.look"));
        QFile::remove(out);
        WriteLookFile(out, w.LookOfSave(look, 2, RenderCompositeJpeg(look, 1, 90)));
        return out;
    }();
    return path;
}

void BM_OpenLook(benchmark::State& state) {
    TFrmTavix& w = LookWindow().w();
    const QString& path = BigLookFile();
    for (auto _ : state) {
        w.OpenLook(path);
        benchmark::DoNotOptimize(w.ImgPhoto->Picture().constBits());
        state.PauseTiming();
        w.History->clear(); // each round starts with the same history
        state.ResumeTiming();
    }
    if (w.ImgPhoto->Picture().width() != 4000)
        state.SkipWithError("the look's photo did not reach the stage");
}
BENCHMARK(BM_OpenLook)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A save folder of 200 looks, 40 of them the customer's (a small photo and its thumbnail each).
const QString& HistoryFolder() {
    static const QString folder = [] {
        const QString dir = QDir::temp().filePath(QStringLiteral("tavix-bench-history"));
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        LookFile look;
        Composition& c = look.composition;
        c = Composition::Standard(QRect(88, 7, 489, 506), QRect(8, 472, 100, 30));
        c.choose(c.photoIndex(), RingPicture(640, 480, 7), {LayerSource::Kind::Folder, "a.jpg"}, {},
                 QRect(88, 7, 489, 506));
        look.date = QDateTime::currentDateTime();
        look.thumbnail = MakeLookThumbnail(RenderComposite(c, 1));
        const QByteArray bytes = EncodeLook(look);
        for (int k = 1; k <= 200; ++k) {
            const QString member =
                k % 5 == 0 ? QStringLiteral("Anna") : QStringLiteral("customer_%1").arg(k);
            QFile f(QDir(dir).filePath(QStringLiteral("Vorsel_%1.look").arg(k)));
            if (f.open(QIODevice::WriteOnly))
                f.write(WithMemberName(bytes, member));
        }
        return dir;
    }();
    return folder;
}

// The customer's looks chosen among the 200 by their headers, then the first page's five
// thumbnails read.
void BM_HistoryPage(benchmark::State& state) {
    const QString& folder = HistoryFolder();
    for (auto _ : state) {
        const std::vector<SavedLook> looks = MemberLooks(folder, QStringLiteral("anna"));
        if (looks.size() != 40)
            state.SkipWithError("the customer's looks were not all found");
        for (std::size_t i = 0; i < 5 && i < looks.size(); ++i)
            benchmark::DoNotOptimize(ReadLookHeader(looks[i].path).thumbnail.constBits());
    }
}
BENCHMARK(BM_HistoryPage)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Four kept looks (composites of the stage at scale 2) put into the compare window and painted:
// each is reduced to its cell again, as when the window first shows them.
void BM_CompareFourLooks(benchmark::State& state) {
    static TFrmCompare* window = [] {
        auto* made = new TFrmCompare(nullptr);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }();
    std::vector<KeptLook> looks;
    for (unsigned i = 0; i < 4; ++i)
        looks.push_back({{}, RingPicture(978, 1012, 50u + i), {}});
    for (auto _ : state) {
        window->setLooks(looks);
        window->View->repaint();
    }
}
BENCHMARK(BM_CompareFourLooks)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// --- (6) peak memory ---

int PrintPeakRss() {
    StartedWindow& window = BigAlbumWindow();
    window.w().ImgBtAlmbClick();
    window.w().repaint();
    if (window.w().ImgScobox[4]->Hint() == kNoImage)
        return 1;
    std::printf("peak_rss_kib %ld\n", PeakRssKiB());
    return 0;
}

// The huge layer's click and paint alone in this process: its own peak, not the album page's.
int PrintZoomPeakRss() {
    TFrmTavix& w = HugePhotoWindow();
    PlaceAtGrowthLimit(w);
    if (!ZoomClickAndPaint(w))
        return 1;
    std::printf("peak_rss_kib %ld\n", PeakRssKiB());
    return 0;
}

// The program on `tree` started and showing the first hair-style page, alone in this process.
int PrintCatalogPeakRss(const QString& tree) {
    StartedWindow window(DataPath(tree));
    window.w().CategoryClick(CategoryByPrefix("HS"));
    window.w().repaint();
    if (window.w().ImgScobox[4]->Hint() == kNoImage)
        return 1;
    std::printf("peak_rss_kib %ld\n", PeakRssKiB());
    return 0;
}

// The 12-MP photo on the stage with a 2000 x 2000 keyed item on every item layer, painted, in
// a process of its own.
int PrintItemsPeakRss(bool transparent) {
    TFrmTavix& w = HugePhotoWindow();
    const std::vector<const StageLayer*> layers = ItemLayers(w);
    const std::vector<QImage>& items = transparent ? LargeTransparentItems() : LargeItems();
    if (layers.size() != items.size())
        return 1;
    for (std::size_t i = 0; i < layers.size(); ++i)
        ShowLargeItem(w, layers[i], items[i]);
    w.repaint();
    std::printf("peak_rss_kib %ld\n", PeakRssKiB());
    return 0;
}

// The face model read and a 12-MP photo on the stage, analysed, in a process of its own.
int PrintFacePeakRss() {
    qputenv("TAVIX_FACE_MODEL", InstalledFaceModel().toLocal8Bit());
    StartedWindow& window = BigAlbumWindow();
    TFrmTavix& w = window.w();
    w.ImgScoboxClick(w.ImgScobox[1], w.SlotItemImage[1].get());
    QElapsedTimer waited;
    waited.start();
    while (w.Faces->modelState() != FaceService::Model::Ready ||
           w.Faces->photoState() == FaceService::Photo::Waiting) {
        if (w.Faces->modelState() == FaceService::Model::Missing ||
            w.Faces->modelState() == FaceService::Model::Failed || waited.elapsed() > 120000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    window.w().repaint();
    std::printf("peak_rss_kib %ld\n", PeakRssKiB());
    return 0;
}

} // namespace
} // namespace tavix::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tavix::bench::BenchApplication app(argc, argv);
    tavix::bench::InstalledFaceModel() = tavix::FaceModelPath();
    qputenv("TAVIX_FACE_MODEL", tavix::bench::kNoFaceModel);
    if (argc == 4 && std::strcmp(argv[1], "--make-inputs") == 0)
        return tavix::bench::MakeInputs(QString::fromLocal8Bit(argv[2]),
                                        QString::fromLocal8Bit(argv[3]))
                   ? 0
                   : 1;
    if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0) {
        qputenv("TAVIX_BENCH_DATA", argv[2]);
        return tavix::bench::PrintPeakRss();
    }
    if (argc == 3 && std::strcmp(argv[1], "--zoom-peak-rss") == 0) {
        qputenv("TAVIX_BENCH_DATA", argv[2]);
        return tavix::bench::PrintZoomPeakRss();
    }
    if (argc == 4 && std::strcmp(argv[1], "--catalog-peak-rss") == 0) {
        qputenv("TAVIX_BENCH_DATA", argv[2]);
        return tavix::bench::PrintCatalogPeakRss(QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--items-peak-rss") == 0) {
        qputenv("TAVIX_BENCH_DATA", argv[2]);
        return tavix::bench::PrintItemsPeakRss(false);
    }
    if (argc == 3 && std::strcmp(argv[1], "--transparent-items-peak-rss") == 0) {
        qputenv("TAVIX_BENCH_DATA", argv[2]);
        return tavix::bench::PrintItemsPeakRss(true);
    }
    if (argc == 3 && std::strcmp(argv[1], "--face-peak-rss") == 0) {
        qputenv("TAVIX_BENCH_DATA", argv[2]);
        return tavix::bench::PrintFacePeakRss();
    }
    if (argc == 2 && std::strcmp(argv[1], "--tracker-figures") == 0) {
        qputenv("TAVIX_FACE_MODEL", tavix::bench::InstalledFaceModel().toLocal8Bit());
        return tavix::bench::PrintTrackerFigures();
    }
    if (tavix::bench::DataDir().isEmpty()) {
        std::fprintf(stderr, "tavix_bench: set TAVIX_BENCH_DATA to the inputs' folder\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
