// A video file as the camera (tavix --camera-file): frames arrive and the file plays in a loop;
// a file that cannot be played fails with a message, never a crash or a wait.
#include "forms/FrameHandOff.h"
#include "forms/Platform.h"
#include "forms/QtCamera.h"
#include "support/FakePlatform.h"
#include "support/MjpegAvi.h"
#include "ui/FrmCamera.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstdlib>
#include <cstring>

namespace tavix {

namespace {

constexpr int kFrameCount = 6;

// Frame i is a flat grey of level 30 + 40 i, told apart after JPEG and the player's conversion.
QImage NumberedFrame(int i) {
    QImage f(96, 64, QImage::Format_RGB32);
    f.fill(qRgb(30 + 40 * i, 30 + 40 * i, 30 + 40 * i));
    return f;
}

int FrameNumber(const QImage& frame) {
    const int level = qGreen(frame.pixel(frame.width() / 2, frame.height() / 2));
    return std::clamp((level - 30 + 20) / 40, 0, kFrameCount - 1);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray NumberedVideo() {
    QList<QImage> frames;
    for (int i = 0; i < kFrameCount; ++i)
        frames << NumberedFrame(i);
    return test::MjpegAvi(frames, 30);
}

// A sink's frame of one grey level, as the player hands it over.
QVideoFrame GreyVideoFrame(int level) {
    QVideoFrame f(QVideoFrameFormat(QSize(8, 4), QVideoFrameFormat::Format_BGRX8888));
    if (!f.map(QVideoFrame::WriteOnly))
        qFatal("cannot map a video frame");
    std::memset(f.bits(0), level, static_cast<std::size_t>(f.mappedBytes(0)));
    f.unmap();
    return f;
}

// The fake platform with a video file as its camera.
class FilePlatform : public FakePlatform {
public:
    QString file;
    std::unique_ptr<Camera> createCamera() override { return MakeFileCamera(file); }
};

class FileCameraTest : public QObject {
    Q_OBJECT

private slots:
    // Every frame of the file arrives in order, and after the last the first comes again.
    void framesArriveAndLoop() {
        QTemporaryDir dir;
        const auto camera = MakeFileCamera(WriteFile(dir, "numbers.avi", NumberedVideo()));
        QCOMPARE(camera->devices().size(), 1);
        QCOMPARE(camera->devices().front().description, QStringLiteral("numbers.avi"));
        QList<int> seen;
        QSize size;
        connect(camera.get(), &Camera::frameChanged, this, [&](const QImage& f) {
            size = f.size();
            const int n = FrameNumber(f);
            if (seen.isEmpty() || seen.back() != n)
                seen << n;
        });
        QSignalSpy failures(camera.get(), &Camera::failed);
        camera->start(camera->devices().front().id);
        // Two whole passes: the loop went round at least once.
        QTRY_VERIFY_WITH_TIMEOUT(seen.count(kFrameCount - 1) >= 2, 60000);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0).value(1).toString()));
        QCOMPARE(size, QSize(96, 64));
        const qsizetype wrap = seen.indexOf(kFrameCount - 1);
        QVERIFY(wrap + 1 < seen.size());
        QCOMPARE(seen[wrap + 1], 0);
        // Within a pass the numbers only go up (a frame may be skipped, never repeated).
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i] > seen[i - 1] || seen[i] == 0);

        // A still is the frame last shown.
        QSignalSpy stills(camera.get(), &Camera::captured);
        camera->capture();
        QCOMPARE(stills.size(), 1);
        QCOMPARE(stills.front().front().value<QImage>().size(), QSize(96, 64));
        camera->stop();
    }

    // The sink's signal only takes a reference: the player's streaming thread waits on it for a
    // few hundred milliseconds at most and stops the stream with an error when it runs over
    // (a frame analysed inside it on a sanitizer build did). The frame is converted from the
    // event loop, the newest of those that came meanwhile, and not at all once the device stopped.
    void framesAreHandedOnFromTheEventLoopNewestOnly() {
        QObject owner;
        QList<int> levels;
        FrameHandOff handOff(&owner, [&](const QImage& f) { levels << qGreen(f.pixel(4, 2)); });
        handOff.take(GreyVideoFrame(40));
        handOff.take(GreyVideoFrame(120));
        QVERIFY(levels.isEmpty());
        QTRY_COMPARE(levels, QList<int>{120});

        handOff.take(GreyVideoFrame(200));
        handOff.clear();
        QCoreApplication::processEvents(); // runs the hand-off already queued
        QCOMPARE(levels, QList<int>{120});

        handOff.take(GreyVideoFrame(80));
        QTRY_COMPARE(levels, (QList<int>{120, 80}));
    }

    void unplayableFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("not a video") << "garbage";
        QTest::newRow("cut short") << "truncated";
    }

    // No frame, one failure naming the problem, and a capture after it fails too.
    void unplayableFiles() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath("none.avi");
        if (kind == u"folder")
            path = dir.path();
        else if (kind == u"garbage")
            path = WriteFile(dir, "garbage.avi", QByteArray(4096, '\x5A'));
        else if (kind == u"truncated")
            path = WriteFile(dir, "cut.avi", NumberedVideo().left(200));
        const auto camera = MakeFileCamera(path);
        QSignalSpy frames(camera.get(), &Camera::frameChanged);
        QSignalSpy failures(camera.get(), &Camera::failed);
        camera->start("file");
        // A cut-short file sometimes leaves the player waiting with neither an error nor an
        // end: it then fails when its first picture's allowance (40 s) runs out.
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 180000);
        QCOMPARE(failures.front().front().value<Camera::Failure>(), Camera::Failure::Unplayable);
        QVERIFY(!failures.front().value(1).toString().isEmpty());
        QVERIFY(frames.isEmpty());
        camera->capture();
        QCOMPARE(failures.back().front().value<Camera::Failure>(), Camera::Failure::CaptureFailed);
    }

    // In the camera window a missing file is a message naming it, the take button off.
    void windowNamesTheMissingFile() {
        QTemporaryDir dir;
        FilePlatform fake;
        fake.file = dir.filePath("gone.avi");
        const ScopedPlatform scoped(fake);
        TFrmCamera window(nullptr);
        window.OpenCamera();
        QTRY_COMPARE(window.phase(), TFrmCamera::Phase::Failed);
        QVERIFY(window.LabMessage->text().contains(QStringLiteral("gone.avi")));
        QVERIFY(!window.BtTake->isEnabled());
        window.close();
    }

    // The window shows the file's frames live, and a take keeps one.
    void windowPlaysTheFile() {
        QTemporaryDir dir;
        FilePlatform fake;
        fake.file = WriteFile(dir, "numbers.avi", NumberedVideo());
        const ScopedPlatform scoped(fake);
        TFrmCamera window(nullptr);
        window.OpenCamera();
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), TFrmCamera::Phase::Live, 60000);
        QTRY_VERIFY(!window.View->picture().isNull());
        window.BtTake->click();
        QTRY_COMPARE(window.phase(), TFrmCamera::Phase::Taken);
        QCOMPARE(window.takenPicture().size(), QSize(96, 64));
        window.close();
    }
};

} // namespace

} // namespace tavix

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavix::FileCameraTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "filecamera_test.moc"
