// Undo and redo of the composition, the before/after view and the keyboard, driven through the
// real handlers and keys of the main window.

#include "face/FaceLandmarks.h"
#include "forms/TImage.h"
#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "support/AppDirFixture.h"
#include "support/EditFixture.h"
#include "support/TestFace.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FaceService.h"
#include "ui/FrmAbout.h"
#include "ui/FrmCamera.h"
#include "ui/FrmTavix.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <random>

using namespace tavix;
using namespace tavix::test;

namespace {

// A composition with something on every kind of layer: a photo, hair, blended glasses and a pair
// of ear drops; the hair is the edit target.
struct Stage {
    EditFixture f;
    TImage slot;
    TImage item;
    TFrmTavix& w = f.w();

    Stage() {
        SetLayer(w, w.ImgPhoto, MarkedPicture(120, 150), QRect(60, 0, 480, 600));
        SetLayer(w, w.layerOf(CategoryByPrefix("HS")), MarkedPicture(60, 50),
                 QRect(100, 40, 300, 250));
        SetLayer(w, w.layerOf(CategoryByPrefix("ED")), MarkedPicture(40, 120),
                 QRect(300, 200, 20, 60));
        SetLayer(w, w.twinOf(CategoryByPrefix("ED")), MarkedPicture(10, 30),
                 QRect(200, 200, 20, 60));
        SetPlace(w, w.layerOf(CategoryByPrefix("GL")), QRect(150, 150, 200, 100));
        f.blendGlasses();
        w.EdMembName->setToolTip(QStringLiteral("anna.bmp"));
        w.EdMembName->setText(QStringLiteral("anna"));
        // Far from the rotate button's angle zone.
        f.fake.cursor = QPoint(-5000, -5000);
    }

    void edit(const StageLayer* layer) { w.State.EditLayer = layer; }

    // A thumbnail click with an item of the given picture onto `layer`.
    void apply(const StageLayer* layer, const QImage& picture, const QString& hint) {
        w.State.BrowseLayer = layer;
        item.setPicture(picture);
        item.setHint(QStringLiteral("item"));
        slot.setHint(hint);
        w.ImgScoboxClick(&slot, &item);
    }

    void angle(int stepsDown) {
        for (int i = 0; i < stepsDown; ++i)
            w.StepAngle(false);
    }
};

// What an undo must put back, pictures compared by their pixels, and the saved JPEG.
struct Seen {
    CompositionState state;
    QByteArray jpeg;
    QImage screen;
};

Seen Look(TFrmTavix& w) {
    return {CompositionState::Capture(w), BitmapToJpeg(w.SaveComposite(2), 100),
            w.StageScreenCopy()};
}

QString Differences(const Seen& a, const Seen& b) {
    QStringList out;
    const std::vector<CompositionLayer>& la = a.state.composition.layers();
    const std::vector<CompositionLayer>& lb = b.state.composition.layers();
    for (std::size_t i = 0; i < la.size() && i < lb.size(); ++i) {
        const CompositionLayer& x = la[i];
        const CompositionLayer& y = lb[i];
        const QString name = QString::number(i);
        if (x.shown != y.shown)
            out << name + QStringLiteral(" picture");
        if (x.place != y.place || x.visible != y.visible || x.itemKey != y.itemKey)
            out << name + QStringLiteral(" geometry/visible/item key");
        if (x.chosen != y.chosen || x.mirrored != y.mirrored || x.source != y.source)
            out << name + QStringLiteral(" item record");
        if (x.unblended.has_value() != y.unblended.has_value() ||
            (x.unblended && (x.unblended->picture != y.unblended->picture ||
                             x.unblended->place != y.unblended->place)))
            out << name + QStringLiteral(" unblended picture");
        if (x.blended != y.blended)
            out << QStringLiteral("blend flag");
    }
    if (a.state.editLayer != b.state.editLayer || a.state.editIcon != b.state.editIcon)
        out << QStringLiteral("edit target");
    if (a.state.angleText != b.state.angleText || a.state.angleHint != b.state.angleHint ||
        a.state.angleCounterClockwise != b.state.angleCounterClockwise ||
        a.state.angleColour != b.state.angleColour ||
        a.state.angleGeometry != b.state.angleGeometry)
        out << QStringLiteral("angle control");
    if (a.state.memberText != b.state.memberText || a.state.memberHint != b.state.memberHint)
        out << QStringLiteral("member name");
    if (a.jpeg != b.jpeg)
        out << QStringLiteral("saved JPEG");
    if (a.screen != b.screen)
        out << QStringLiteral("stage");
    return out.join(QStringLiteral(", "));
}

using Action = std::function<void(Stage&)>;

// --- a started program with a shop: a photo whose face the stand-in analysis knows, and a
// package of hair, glasses and ear drops with their anchors ---

QImage FacePhoto() {
    QImage img = SolidPicture(400, 400, QColor(200, 180, 160));
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 50; ++x)
            img.setPixel(x, y, qRgb(240, 210, 40)); // a corner mark: a mirror or a turn shows
    return img;
}

std::optional<FaceLandmarks> KnownFace(const QImage& photo) {
    if (photo.size() != QSize(400, 400))
        return std::nullopt;
    FaceLandmarks f = FrontalTestFace();
    for (QPointF& p : f.points)
        p += QPointF(70, 80);
    return f;
}

struct Shop {
    AppDirFixture dir;
    std::unique_ptr<StartedProgram> program;
    TFrmTavix* w = nullptr;

    Shop() {
        dir.writePicture(QStringLiteral("photo/face.bmp"), FacePhoto());
        dir.makeFolder(QStringLiteral("sys")); // the fit-on-apply switch is kept there
        AppDirFixture::Package package;
        const auto item = [&package](const char* id, const QImage& layer) {
            package.bitmaps.append({QString::fromLatin1(id), SolidPicture(45, 55, Qt::gray)});
            package.bitmaps.append({QString::fromLatin1(id) + QStringLiteral("_1"), layer});
        };
        item("HS1", MarkedPicture(120, 100));
        item("GL1", MarkedPicture(200, 70));
        item("ED1", MarkedPicture(30, 90));
        package.goodsinfo = QStringLiteral("HS1=hair\r\nGL1=glasses\r\nED1=drop\r\n");
        package.fitinfo = QStringLiteral("HS1 20 60 100 60\nGL1 55 36 145 36\nED1 15 3 15 73\n");
        if (!dir.writePackage(package))
            return;
        program = std::make_unique<StartedProgram>(dir.path());
        w = &program->w();
        w->Faces->useAnalyser(KnownFace);
        program->platform.cursor = QPoint(-5000, -5000);
    }

    void apply(const char* prefix) {
        ClickControl(w->buttonOf(CategoryByPrefix(prefix)));
        ClickControl(w->ImgScobox[0]);
    }
    void edit(const char* prefix) { w->MItemCategoryClick(CategoryByPrefix(prefix)); }
    bool faceFound() const {
        return w->Faces->photoState() == FaceService::Photo::Found &&
               w->Faces->photoKey() == w->ImgPhoto->Picture().cacheKey();
    }
};

using ShopAction = std::function<void(Shop&)>;

// The stage and the saved composite at two scales, each as its pixels.
struct Rendered {
    QImage screen;
    QImage saved1;
    QImage saved4;
    bool operator==(const Rendered& o) const {
        return screen == o.screen && saved1 == o.saved1 && saved4 == o.saved4;
    }
};

Rendered Render(TFrmTavix& w) {
    return {w.StageScreenCopy(), w.SaveComposite(1), w.SaveComposite(4)};
}

// What the random edits compare at each step: the stage as shown and every layer's place.
struct Shown {
    QImage screen;
    QList<QRect> places;
    QList<bool> visible;
    bool operator==(const Shown& o) const {
        return screen == o.screen && places == o.places && visible == o.visible;
    }
};

Shown ShownNow(TFrmTavix& w) {
    Shown s{w.StageScreenCopy(), {}, {}};
    for (const StageLayer* l : w.stageLayers()) {
        s.places << l->geometry();
        s.visible << l->Visible();
    }
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(ShopAction)

class HistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoPutsBackTheStateBeforeAndRedoTheStateAfter_data() {
        QTest::addColumn<Action>("setup"); // not a step: the edit target, the angle
        QTest::addColumn<Action>("action");
        const auto row = [](const char* name, Action setup, Action a) {
            QTest::newRow(name) << setup << a;
        };
        const auto target = [](const char* prefix) {
            return [prefix](Stage& s) { s.edit(s.w.layerOf(CategoryByPrefix(prefix))); };
        };
        const Action hair = target("HS");
        const Action eardrop = target("ED");
        const Action glasses = target("GL");
        const Action photo = [](Stage& s) { s.edit(s.w.ImgPhoto); };
        row("nudge hair right", hair, [](Stage& s) { s.w.ImgBtNarrowRClick(); });
        row("nudge ear drops left", eardrop, [](Stage& s) { s.w.ImgBtNarrowLClick(); });
        row("nudge blended glasses up", glasses, [](Stage& s) { s.w.ImgBtNarrowUClick(); });
        row("nudge photo down", photo, [](Stage& s) { s.w.ImgBtNarrowDClick(); });
        row("quick zoom out on ear drops", eardrop, [](Stage& s) { s.w.ImgBtZoomOutQClick(); });
        row("zoom out photo", photo, [](Stage& s) { s.w.ImgBtZoomOutClick(); });
        row("zoom in ear drops", eardrop, [](Stage& s) { s.w.ImgBtZoomInClick(); });
        row(
            "zoom in hair",
            [](Stage& s) {
                SetPlace(s.w, s.w.layerOf(CategoryByPrefix("HS")),
                         QRect(s.w.layerOf(CategoryByPrefix("HS"))->pos(), QSize(40, 30)));
            },
            [](Stage& s) { s.w.ImgBtZoomInQClick(); });
        row("drag", hair, [](Stage& s) {
            s.w.StageLayerStartDrag();
            s.f.fake.cursor += QPoint(37, -12);
            s.w.StageLayerEndDrag();
        });
        row("flip hair", hair, [](Stage& s) { s.w.ImgBtOverClick(); });
        row("flip blended glasses", glasses, [](Stage& s) { s.w.ImgBtOverClick(); });
        row("flip photo", photo, [](Stage& s) { s.w.ImgBtOverClick(); });
        row(
            "rotate hair", [](Stage& s) { s.angle(7); }, [](Stage& s) { s.w.ImgBtTurnClick(); });
        row(
            "rotate blended glasses",
            [](Stage& s) {
                s.edit(s.w.layerOf(CategoryByPrefix("GL")));
                s.angle(12);
            },
            [](Stage& s) { s.w.ImgBtTurnClick(); });
        row(
            "rotate ear drops",
            [](Stage& s) {
                s.edit(s.w.layerOf(CategoryByPrefix("ED")));
                s.angle(9);
            },
            [](Stage& s) { s.w.ImgBtTurnClick(); });
        row(
            "rotate photo under blended glasses",
            [](Stage& s) {
                s.edit(s.w.ImgPhoto);
                s.angle(4);
            },
            [](Stage& s) { s.w.ImgBtTurnClick(); });
        row("hide hair", hair, [](Stage& s) { s.w.ImgBtEyeClick(); });
        row("hide ear drops", eardrop, [](Stage& s) { s.w.ImgBtEyeClick(); });
        row(
            "blend glasses",
            [](Stage& s) {
                s.edit(s.w.layerOf(CategoryByPrefix("GL")));
                s.w.RestoreGlasses(s.w.layerOf(CategoryByPrefix("GL")));
            },
            [](Stage& s) { s.w.ImgBtEyeClick(); });
        row("apply hair", hair, [](Stage& s) {
            s.apply(s.w.layerOf(CategoryByPrefix("HS")), MarkedPicture(30, 40),
                    QStringLiteral("h"));
        });
        row("apply glasses", hair, [](Stage& s) {
            s.apply(s.w.layerOf(CategoryByPrefix("GL")), MarkedPicture(50, 16),
                    QStringLiteral("g"));
        });
        row("apply ear drop", hair, [](Stage& s) {
            s.apply(s.w.layerOf(CategoryByPrefix("ED")), MarkedPicture(8, 20), QStringLiteral("e"));
        });
        row("apply photo", hair, [](Stage& s) {
            s.apply(s.w.ImgPhoto, MarkedPicture(90, 100), QStringLiteral("bob.jpg"));
        });
    }

    void undoPutsBackTheStateBeforeAndRedoTheStateAfter() {
        QFETCH(Action, setup);
        QFETCH(Action, action);
        Stage s;
        setup(s);
        s.w.History->stack().clear();
        const Seen before = Look(s.w);
        action(s);
        const Seen after = Look(s.w);
        QCOMPARE(s.w.History->count(), 1);
        QVERIFY(!Differences(before, after).isEmpty());
        // The edit target and the angle change after the step: both come back too.
        s.edit(s.w.layerOf(CategoryByPrefix("NT")));
        s.angle(3);

        s.w.ImgBtUndoClick();
        QVERIFY2(Differences(Look(s.w), before).isEmpty(),
                 qPrintable(Differences(Look(s.w), before)));
        s.w.ImgBtRedoClick();
        QVERIFY2(Differences(Look(s.w), after).isEmpty(),
                 qPrintable(Differences(Look(s.w), after)));
        s.w.ImgBtUndoClick();
        QVERIFY2(Differences(Look(s.w), before).isEmpty(),
                 qPrintable(Differences(Look(s.w), before)));
    }

    // The actions of a started program that go beyond one layer: the camera's picture, the fit,
    // an item fitted as it is applied. Each is one step; undo and redo give back the very
    // pixels of the stage and of the saved composite before and after it.
    void programActionsAreOneStepEach_data() {
        QTest::addColumn<ShopAction>("setup");
        QTest::addColumn<ShopAction>("action");
        const auto row = [](const char* name, ShopAction setup, ShopAction a) {
            QTest::newRow(name) << setup << a;
        };
        const ShopAction dressed = [](Shop& s) {
            s.apply("GL");
            s.apply("ED");
        };
        const ShopAction fit = [](Shop& s) { ClickControl(s.w->ImgBtFaceFit); };
        row("apply from the strip", dressed, [](Shop& s) { s.apply("HS"); });
        row("fit", dressed, fit);
        row(
            "fit over blended glasses",
            [dressed](Shop& s) {
                dressed(s);
                s.edit("GL");
                ClickControl(s.w->ImgBtEye);
                QVERIFY(s.w->GlassesBlended());
            },
            fit);
        row(
            "fit on apply",
            [dressed](Shop& s) {
                dressed(s);
                ClickControl(s.w->ImgBtFitOnApply);
                QVERIFY(s.w->FitOnApply);
            },
            [](Shop& s) { s.apply("HS"); });
        row("camera picture", dressed, [](Shop& s) {
            s.program->platform.nextCamera->deviceList = {{"cam0", QStringLiteral("Front")}};
            s.program->platform.nextCamera->frame = SolidPicture(320, 240, Qt::darkCyan);
            ClickControl(s.w->ImgBtCamera);
            QTest::mouseClick(s.w->FrmCamera->BtTake, Qt::LeftButton);
            QTest::mouseClick(s.w->FrmCamera->BtKeep, Qt::LeftButton);
        });
    }

    void programActionsAreOneStepEach() {
        QFETCH(ShopAction, setup);
        QFETCH(ShopAction, action);
        Shop s;
        QVERIFY(s.w != nullptr);
        QTRY_VERIFY(s.faceFound());
        setup(s);
        if (QTest::currentTestFailed())
            return;
        s.w->History->clear();
        const Rendered before = Render(*s.w);
        action(s);
        QVERIFY2(s.program->platform.errors.isEmpty(),
                 qPrintable(s.program->platform.errors.join(QLatin1Char('\n'))));
        QCOMPARE(s.w->History->count(), 1);
        const Rendered after = Render(*s.w);
        QVERIFY(!(after == before));

        s.w->ImgBtUndoClick();
        QVERIFY(Render(*s.w) == before);
        s.w->ImgBtRedoClick();
        QVERIFY(Render(*s.w) == after);
        s.w->ImgBtUndoClick();
        QVERIFY(Render(*s.w) == before);
    }

    // 500 random edits (a fixed seed) on a 12-megapixel photo: every edit that changes the
    // composition is one step, every undo and redo shows what was shown at that step, the
    // history's own bytes never pass its limit, and undoing all the way reaches the oldest
    // step kept.
    void randomEditsKeepTheLimitAndUndoAllTheWay() {
        Stage s;
        const QImage bigPhoto = MarkedPicture(4000, 3000);
        SetLayer(s.w, s.w.ImgPhoto, bigPhoto, QRect(0, 0, 600, 450));
        // Two photos' worth: the photo's turns and new photos must push old steps out.
        const std::int64_t limit = 2 * bigPhoto.sizeInBytes() + 4 * 1024 * 1024;
        s.w.History->setByteLimitForTests(limit);
        s.w.History->clear();

        QList<const StageLayer*> targets = s.w.stageLayers();
        targets.removeAll(s.w.ImgLogo);
        std::mt19937 random(20261218u);
        const auto pick = [&random](int n) {
            return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random));
        };
        // shown[i]: what the stage showed with i steps of the history done.
        std::vector<Shown> shown{ShownNow(s.w)};
        int photoTurns = 0;
        int dropped = 0;
        std::int64_t most = 0;
        for (int i = 0; i < 500; ++i) {
            const int kind = pick(20);
            if (kind == 0 || kind == 1) {
                const bool undo = kind == 0;
                if (!(undo ? s.w.History->canUndo() : s.w.History->canRedo()))
                    continue;
                const int index = s.w.History->stack().index();
                undo ? s.w.ImgBtUndoClick() : s.w.ImgBtRedoClick();
                QCOMPARE(s.w.History->stack().index(), index + (undo ? -1 : 1));
                QVERIFY2(ShownNow(s.w) ==
                             shown.at(static_cast<std::size_t>(index + (undo ? -1 : 1))),
                         qPrintable(QStringLiteral("edit %1").arg(i)));
                continue;
            }
            const StageLayer* target = targets.at(pick(static_cast<int>(targets.size())));
            s.edit(target);
            const CompositionState before = CompositionState::Capture(s.w);
            const int index = s.w.History->stack().index();
            switch (kind) {
            case 2:
                s.w.ImgBtNarrowRClick();
                break;
            case 3:
                s.w.ImgBtNarrowLClick();
                break;
            case 4:
                s.w.ImgBtNarrowUClick();
                break;
            case 5:
                s.w.ImgBtNarrowDClick();
                break;
            case 6:
                s.w.ImgBtZoomInClick();
                break;
            case 7:
                s.w.ImgBtZoomOutClick();
                break;
            case 8:
                s.w.ImgBtZoomInQClick();
                break;
            case 9:
                s.w.ImgBtZoomOutQClick();
                break;
            case 10:
                s.w.StageLayerStartDrag();
                s.f.fake.cursor += QPoint(pick(41) - 20, pick(41) - 20);
                s.w.StageLayerEndDrag();
                break;
            case 11:
            case 12:
                s.w.ImgBtOverClick();
                break;
            case 13:
            case 14:
                // Turning the big photo is slow: a few times only.
                if (target == s.w.ImgPhoto && ++photoTurns > 6)
                    break;
                for (int n = pick(20) + 1; n > 0; --n)
                    s.w.StepAngle(pick(2) == 0);
                s.w.ImgBtTurnClick();
                break;
            case 15:
            case 16:
                s.w.ImgBtEyeClick();
                break;
            case 17:
                if (target != s.w.ImgPhoto)
                    s.apply(target, MarkedPicture(20 + pick(60), 20 + pick(60)),
                            QStringLiteral("i%1").arg(i));
                break;
            default:
                if (pick(4) == 0)
                    s.apply(s.w.ImgPhoto, MarkedPicture(4000, 3000), QStringLiteral("p.jpg"));
                break;
            }
            const std::int64_t bytes = s.w.History->ownBytes();
            most = std::max(most, bytes);
            QVERIFY2(bytes <= limit,
                     qPrintable(QStringLiteral("edit %1: %2 bytes").arg(i).arg(bytes)));
            const bool changed = before.CompositionDiffers(CompositionState::Capture(s.w));
            const int now = s.w.History->stack().index();
            if (!changed) {
                QVERIFY2(now == index, qPrintable(QStringLiteral("edit %1 made a step").arg(i)));
                continue;
            }
            // A new step drops the redo side; past a limit the oldest steps go.
            shown.resize(static_cast<std::size_t>(index) + 1);
            shown.push_back(ShownNow(s.w));
            QVERIFY2(now >= 1, qPrintable(QStringLiteral("edit %1 made no step").arg(i)));
            QCOMPARE(s.w.History->stack().count(), now);
            dropped += static_cast<int>(shown.size()) - now - 1;
            shown.erase(shown.begin(), shown.end() - now - 1);
        }
        QVERIFY(dropped > 0);                   // the limits did push old steps out
        QVERIFY(most > bigPhoto.sizeInBytes()); // and the big pictures weighed
        QVERIFY(s.w.History->count() >= 2);
        while (s.w.History->canRedo())
            s.w.ImgBtRedoClick();
        QCOMPARE(ShownNow(s.w), shown.back());
        while (s.w.History->canUndo()) {
            s.w.ImgBtUndoClick();
            QVERIFY(ShownNow(s.w) ==
                    shown.at(static_cast<std::size_t>(s.w.History->stack().index())));
        }
        QCOMPARE(s.w.History->stack().index(), 0);
        QVERIFY(s.w.History->ownBytes() <= limit);
    }

    // Undoing a photo puts the member-name box back; other steps leave what the user typed.
    void theMemberNameBoxComesBackOnlyWithAPhoto() {
        Stage s;
        s.apply(s.w.ImgPhoto, MarkedPicture(90, 100), QStringLiteral("bob.jpg"));
        QCOMPARE(s.w.EdMembName->text(), QStringLiteral("bob"));
        s.w.ImgBtNarrowRClick();
        s.w.EdMembName->setText(QStringLiteral("typed"));
        s.w.ImgBtUndoClick(); // the nudge
        QCOMPARE(s.w.EdMembName->text(), QStringLiteral("typed"));
        s.w.ImgBtUndoClick(); // the photo
        QCOMPARE(s.w.EdMembName->text(), QStringLiteral("anna"));
        QCOMPARE(s.w.EdMembName->toolTip(), QStringLiteral("anna.bmp"));
        QVERIFY(!s.w.ImgRename->Visible());
    }

    void whatChangesNothingIsNoStep() {
        Stage s;
        // At the right arrow's bound.
        MoveLayer(s.w, s.w.layerOf(CategoryByPrefix("HS")),
                  QPoint(600, s.w.layerOf(CategoryByPrefix("HS"))->Top()));
        s.w.ImgBtNarrowRClick();
        s.w.ImgBtZoomOutClick();
        s.w.StageLayerStartDrag();
        s.w.StageLayerEndDrag(); // no travel
        s.w.ImgBtTurnClick();    // angle 0
        s.w.StepAngle(false);    // setting the angle
        s.w.MItemCategoryClick(CategoryByPrefix("GL"));
        QCOMPARE(s.w.History->count(), 1); // only the zoom out
    }

    // A drag is one step whatever the pointer did on its way; a new step drops the redo side.
    void aDragIsOneStep() {
        Stage s;
        const QRect start = s.w.layerOf(CategoryByPrefix("HS"))->geometry();
        const StageLayer* hair = s.w.layerOf(CategoryByPrefix("HS"));
        QTest::mousePress(s.w.ScoBxShow, Qt::LeftButton, {}, StagePointOf(hair, QPoint(5, 5)));
        for (int i = 1; i <= 20; ++i) {
            s.f.fake.cursor += QPoint(3, 1);
            QTest::mouseMove(s.w.ScoBxShow, StagePointOf(hair, QPoint(5 + 3 * i, 5 + i)));
        }
        QTest::mouseRelease(s.w.ScoBxShow, Qt::LeftButton, {}, StagePointOf(hair, QPoint(65, 25)));
        QCOMPARE(s.w.History->count(), 1);
        QCOMPARE(s.w.layerOf(CategoryByPrefix("HS"))->geometry(), start.translated(60, 20));
        s.w.ImgBtUndoClick();
        QCOMPARE(s.w.layerOf(CategoryByPrefix("HS"))->geometry(), start);
        s.w.ImgBtNarrowDClick();
        QVERIFY(!s.w.History->canRedo());
    }

    // The buttons and the keys reach the same history; the count limit holds.
    void theButtonsAndTheLimitOfFifty() {
        Stage s;
        const int left = s.w.layerOf(CategoryByPrefix("HS"))->Left();
        for (int i = 0; i < 60; ++i)
            s.w.ImgBtNarrowDClick();
        QCOMPARE(s.w.History->count(), EditHistory::kStepLimit);
        QTest::mouseClick(s.w.ImgBtRedo, Qt::LeftButton);
        for (int i = 0; i < 60; ++i)
            QTest::mouseClick(s.w.ImgBtUndo, Qt::LeftButton);
        QCOMPARE(s.w.layerOf(CategoryByPrefix("HS"))->Top(), 40 + 10 * 2);
        QCOMPARE(s.w.layerOf(CategoryByPrefix("HS"))->Left(), left);
    }

    // Over 500 actions on a 12-megapixel photo the history never holds more than its byte limit,
    // and a flip or a nudge holds no picture at all.
    void theByteCountStaysUnderItsLimit() {
        Stage s;
        SetLayer(s.w, s.w.ImgPhoto, MarkedPicture(4000, 3000), QRect(0, 0, 600, 450));
        s.edit(s.w.ImgPhoto);
        s.angle(3);
        std::int64_t most = 0;
        for (int i = 0; i < 500; ++i) {
            switch (i % 10) {
            case 0:
                s.apply(s.w.ImgPhoto, MarkedPicture(4000, 3000), QStringLiteral("p.jpg"));
                break;
            case 1:
                s.w.ImgBtTurnClick();
                break;
            case 2:
            case 5:
                s.w.ImgBtOverClick();
                break;
            case 3:
                s.w.ImgBtZoomOutClick();
                break;
            case 4:
                s.w.ImgBtUndoClick();
                break;
            default:
                i % 2 ? s.w.ImgBtNarrowRClick() : s.w.ImgBtNarrowLClick();
            }
            most = std::max(most, s.w.History->ownBytes());
            QVERIFY(s.w.History->ownBytes() <= EditHistory::kByteLimit);
        }
        QVERIFY(most > EditHistory::kByteLimit / 2); // the rotations did weigh
        QVERIFY(s.w.History->count() >= 2);

        Stage light;
        SetLayer(light.w, light.w.ImgPhoto, MarkedPicture(4000, 3000));
        light.edit(light.w.ImgPhoto);
        light.w.RestoreGlasses(light.w.layerOf(CategoryByPrefix("GL")));
        light.w.History->stack().clear();
        for (int i = 0; i < 60; ++i)
            i % 3 ? light.w.ImgBtOverClick() : light.w.ImgBtNarrowRClick();
        QCOMPARE(light.w.History->count(), EditHistory::kStepLimit);
        QCOMPARE(light.w.History->ownBytes(), 0);
    }

    // What a layer took as applied is kept beside every step for the fit. Flipping it keeps no
    // copy per flip: after 60 flips of a 12-megapixel hair item every step still holds the one
    // picture applied. And the byte count sees that picture where no layer holds it.
    void flipsKeepNoCopiesAndTheAppliedPictureIsCounted() {
        Stage s;
        s.edit(s.w.layerOf(CategoryByPrefix("HS")));
        const QImage hair = MarkedPicture(4000, 3000);
        s.apply(s.w.layerOf(CategoryByPrefix("HS")), hair, QStringLiteral("h"));
        for (int i = 0; i < 60; ++i)
            s.w.ImgBtOverClick();
        QVERIFY(s.w.History->ownBytes() <= EditHistory::kByteLimit);
        // Every state the history can go back to, with the pictures its records keep.
        QSet<qint64> kept;
        std::int64_t keptBytes = 0;
        const auto note = [&] {
            const Composition now = s.w.CaptureComposition();
            for (const CompositionLayer& l : now.layers())
                if (!l.chosen.isNull() && !kept.contains(l.chosen.cacheKey())) {
                    kept.insert(l.chosen.cacheKey());
                    keptBytes += l.chosen.sizeInBytes();
                }
        };
        note();
        while (s.w.History->canUndo()) {
            s.w.ImgBtUndoClick();
            note();
        }
        QCOMPARE(keptBytes, hair.sizeInBytes());

        // Applied and turned in one step: the step's layer holds only the turned picture, the
        // records the applied one, and both weigh.
        Stage t;
        t.edit(t.w.layerOf(CategoryByPrefix("HS")));
        t.angle(5);
        const QImage before = t.w.layerOf(CategoryByPrefix("HS"))->Picture();
        const QImage applied = MarkedPicture(400, 300);
        t.w.History->stack().clear();
        t.w.History->Record([&] {
            t.apply(t.w.layerOf(CategoryByPrefix("HS")), applied, QStringLiteral("h"));
            t.w.ImgBtTurnClick();
        });
        QCOMPARE(t.w.History->count(), 1);
        QVERIFY(t.w.layerOf(CategoryByPrefix("HS"))->Picture().cacheKey() != applied.cacheKey());
        QCOMPARE(t.w.History->ownBytes(), before.sizeInBytes() + applied.sizeInBytes());
    }

    // Past the byte limit the oldest steps go; the newest still undo correctly.
    void theOldestStepsGoFirst() {
        Stage s;
        s.w.History->setByteLimitForTests(3 * MarkedPicture(30, 40).sizeInBytes());
        QList<QImage> pictures;
        for (int i = 0; i < 6; ++i) {
            pictures << s.w.layerOf(CategoryByPrefix("HS"))->Picture();
            s.apply(s.w.layerOf(CategoryByPrefix("HS")), MarkedPicture(30 + i, 40),
                    QStringLiteral("h"));
        }
        QVERIFY(s.w.History->count() < 6);
        const int kept = s.w.History->count();
        for (int i = 0; i < kept; ++i)
            s.w.ImgBtUndoClick();
        QCOMPARE(s.w.layerOf(CategoryByPrefix("HS"))->Picture(), pictures.at(6 - kept));
        QVERIFY(!s.w.History->canUndo());
    }

    // An error while a step is put back (a picture that cannot be made) is reported by the undo;
    // the steps after it are recorded as before.
    void anErrorWhileUndoingDoesNotStopTheRecording() {
        Stage s;
        s.apply(s.w.layerOf(CategoryByPrefix("HS")), MarkedPicture(30, 40), QStringLiteral("h"));
        QCOMPARE(s.w.History->count(), 1);
        s.w.afterLayerChangeForTests = [](int) { throw ImageError("no memory for the picture"); };
        QVERIFY_THROWS_EXCEPTION(ImageError, s.w.ImgBtUndoClick());
        s.w.afterLayerChangeForTests = nullptr;

        s.edit(s.w.layerOf(CategoryByPrefix("ED")));
        const QRect drop = s.w.layerOf(CategoryByPrefix("ED"))->geometry();
        s.w.ImgBtNarrowRClick();
        QCOMPARE(s.w.History->count(), 2);
        s.w.ImgBtUndoClick();
        QCOMPARE(s.w.layerOf(CategoryByPrefix("ED"))->geometry(), drop);
    }

    // The stage read into a composition and put back gives the same stage: every layer, the
    // glasses' unblended picture and blend, the item records; no picture is set again.
    void aCompositionReadAndPutBackChangesNothing() {
        Stage s;
        s.apply(s.w.layerOf(CategoryByPrefix("HS")), MarkedPicture(30, 40), QStringLiteral("h"));
        s.edit(s.w.layerOf(CategoryByPrefix("HS")));
        s.w.ImgBtOverClick();
        const Seen before = Look(s.w);
        const Composition c = s.w.CaptureComposition();
        const CompositionLayer& hair = c.layer(c.indexOf(CategoryByPrefix("HS")));
        QVERIFY(hair.mirrored);
        QCOMPARE(hair.itemKey, QStringLiteral("item")); // the item image's hint
        QVERIFY(!hair.chosen.isNull());
        const CompositionLayer& glasses = c.layer(c.indexOf(CategoryByPrefix("GL")));
        QVERIFY(glasses.blended && glasses.unblended);
        QCOMPARE(c.layer(c.twinIndexOf(CategoryByPrefix("ED"))).kind, LayerKind::Twin);
        QCOMPARE(c.layer(c.twinIndexOf(CategoryByPrefix("ED"))).shown,
                 s.w.twinOf(CategoryByPrefix("ED"))->Picture());

        QList<qint64> pictures;
        for (const StageLayer* l : s.w.stageLayers())
            pictures << l->Picture().cacheKey();
        s.w.ApplyComposition(c);
        int pictureChanges = 0;
        for (const StageLayer* l : s.w.stageLayers())
            pictureChanges += l->Picture().cacheKey() != pictures.takeFirst() ? 1 : 0;
        QCOMPARE(pictureChanges, 0);
        QVERIFY(s.w.CaptureComposition().sameAs(c));
        QVERIFY2(Differences(Look(s.w), before).isEmpty(),
                 qPrintable(Differences(Look(s.w), before)));
    }

    // The model's own layer list for a fresh stage is the window's: the same kinds, categories,
    // places and visibility in the same order, so either can stand for the other.
    void theStandardCompositionIsTheWindowsStage() {
        EditFixture f;
        const Composition stage = f.w().CaptureComposition();
        const Composition standard =
            Composition::Standard(f.w().ImgPhoto->geometry(), f.w().ImgLogo->geometry());
        QCOMPARE(standard.size(), stage.size());
        for (int i = 0; i < stage.size(); ++i) {
            const CompositionLayer& a = standard.layer(i);
            const CompositionLayer& b = stage.layer(i);
            QCOMPARE(a.kind, b.kind);
            QCOMPARE(a.category, b.category);
            QCOMPARE(a.place, b.place);
            QCOMPARE(a.visible, b.visible);
        }
    }

    // The entry point another feature uses: a recorded change of several layers is one step.
    void aRecordedChangeIsOneStep() {
        Stage s;
        const Seen before = Look(s.w);
        s.w.History->Record([&] {
            MoveLayer(s.w, s.w.layerOf(CategoryByPrefix("HS")), QPoint(10, 10));
            s.w.State.EditLayer = s.w.layerOf(CategoryByPrefix("ED"));
            s.w.ImgBtZoomInQClick(); // a handler inside folds into the same step
            SetPlace(s.w, s.w.layerOf(CategoryByPrefix("GL")),
                     QRect(s.w.layerOf(CategoryByPrefix("GL"))->pos(), QSize(90, 30)));
        });
        QCOMPARE(s.w.History->count(), 1);
        s.w.ImgBtUndoClick();
        QVERIFY2(Differences(Look(s.w), before).isEmpty(),
                 qPrintable(Differences(Look(s.w), before)));
    }

    // Holding the button or the space bar shows the photo alone; letting go leaves no trace.
    void beforeAfterLeavesNoTrace() {
        Stage s;
        s.w.ImgBtEyeClick(); // a hidden layer stays hidden afterwards
        const int steps = s.w.History->count();
        const Seen before = Look(s.w);
        const auto shown = [&] {
            QStringList names;
            for (const StageLayer* l : s.w.stageLayers())
                if (s.w.ScoBxShow->drawn(l->index()))
                    names << l->objectName();
            return names;
        };
        const QStringList shownBefore = shown();

        QTest::mousePress(s.w.ImgBtBeforeAfter, Qt::LeftButton);
        QCOMPARE(shown(), QStringList{QStringLiteral("ImgPhoto")});
        QTest::mouseRelease(s.w.ImgBtBeforeAfter, Qt::LeftButton);
        QCOMPARE(shown(), shownBefore);

        QTest::keyPress(s.w.TrackSizeN, Qt::Key_Space);
        QCOMPARE(shown(), QStringList{QStringLiteral("ImgPhoto")});
        QTest::keyRelease(s.w.TrackSizeN, Qt::Key_Space);
        QCOMPARE(shown(), shownBefore);
        QVERIFY2(Differences(Look(s.w), before).isEmpty(),
                 qPrintable(Differences(Look(s.w), before)));
        QCOMPARE(s.w.History->count(), steps);
    }

    // Each key does what its button does, sent to the scale bar (which has the focus at start).
    void keysDoWhatTheirButtonsDo_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<Action>("button");
        const auto row = [](const char* name, int key, Qt::KeyboardModifiers mods, Action a) {
            QTest::newRow(name) << key << static_cast<int>(mods) << a;
        };
        row("right", Qt::Key_Right, {}, [](Stage& s) { s.w.ImgBtNarrowRClick(); });
        row("left", Qt::Key_Left, {}, [](Stage& s) { s.w.ImgBtNarrowLClick(); });
        row("up", Qt::Key_Up, {}, [](Stage& s) { s.w.ImgBtNarrowUClick(); });
        row("down", Qt::Key_Down, {}, [](Stage& s) { s.w.ImgBtNarrowDClick(); });
        row("plus", Qt::Key_Plus, {}, [](Stage& s) { s.w.ImgBtZoomInClick(); });
        row("equals", Qt::Key_Equal, {}, [](Stage& s) { s.w.ImgBtZoomInClick(); });
        row("keypad plus", Qt::Key_Plus, Qt::KeypadModifier,
            [](Stage& s) { s.w.ImgBtZoomInClick(); });
        row("minus", Qt::Key_Minus, {}, [](Stage& s) { s.w.ImgBtZoomOutClick(); });
        row("keypad minus", Qt::Key_Minus, Qt::KeypadModifier,
            [](Stage& s) { s.w.ImgBtZoomOutClick(); });
        row("ctrl plus", Qt::Key_Plus, Qt::ControlModifier,
            [](Stage& s) { s.w.ImgBtZoomInQClick(); });
        row("ctrl minus", Qt::Key_Minus, Qt::ControlModifier,
            [](Stage& s) { s.w.ImgBtZoomOutQClick(); });
        row("ctrl z", Qt::Key_Z, Qt::ControlModifier, [](Stage& s) { s.w.ImgBtUndoClick(); });
        row("ctrl y", Qt::Key_Y, Qt::ControlModifier, [](Stage& s) { s.w.ImgBtRedoClick(); });
        row("ctrl shift z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
            [](Stage& s) { s.w.ImgBtRedoClick(); });
    }

    void keysDoWhatTheirButtonsDo() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(Action, button);
        // Each twice: once by key, once by button, from the same start; an earlier step and its
        // undo give undo and redo something to do.
        const auto prepare = [](Stage& s) {
            s.edit(s.w.layerOf(CategoryByPrefix("ED")));
            s.w.ImgBtNarrowLClick();
            s.w.ImgBtZoomInQClick();
            s.w.ImgBtUndoClick();
        };
        Stage byKey;
        prepare(byKey);
        const int scale = byKey.w.TrackSizeN->value();
        QTest::keyClick(byKey.w.TrackSizeN, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(mods));
        QCOMPARE(byKey.w.TrackSizeN->value(), scale);
        Stage byButton;
        prepare(byButton);
        button(byButton);
        QVERIFY2(Differences(Look(byKey.w), Look(byButton.w)).isEmpty(),
                 qPrintable(Differences(Look(byKey.w), Look(byButton.w))));
        QCOMPARE(byKey.w.History->count(), byButton.w.History->count());
        QCOMPARE(byKey.w.History->stack().index(), byButton.w.History->stack().index());
    }

    // Paging, saving, opening, the about window and Esc, and the member-name box keeping its keys.
    void theOtherKeys() {
        WindowsOnFakePlatform p;
        TFrmTavix& w = *p.windows.FrmTavix;
        w.State.PageStart = 6;
        QTest::keyClick(w.TrackSizeN, Qt::Key_PageUp);
        QCOMPARE(w.State.PageStart, 2);
        QTest::keyClick(w.TrackSizeN, Qt::Key_F1);
        QVERIFY(p.windows.FrmAbout->isVisible());
        QTest::keyClick(p.windows.FrmAbout.get(), Qt::Key_Escape);
        QVERIFY(!p.windows.FrmAbout->isVisible());
        QTest::keyClick(w.TrackSizeN, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(p.fake.openDialogCount, 1);

        w.EdMembName->setText(QStringLiteral("ab"));
        w.State.EditLayer = w.layerOf(CategoryByPrefix("HS"));
        const QRect hair = w.layerOf(CategoryByPrefix("HS"))->geometry();
        QTest::keyClick(w.EdMembName, Qt::Key_Left);
        QTest::keyClick(w.EdMembName, Qt::Key_Up); // the box lets it go on to the window
        QTest::keyClick(w.EdMembName, Qt::Key_Plus);
        QTest::keyClick(w.EdMembName, Qt::Key_Space);
        QCOMPARE(w.layerOf(CategoryByPrefix("HS"))->geometry(), hair);
        QCOMPARE(w.EdMembName->text().size(), 4);
    }

    // The start-up puts the first album photo on the stage; that is where undoing stops.
    void theStartIsNoStep() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/amy.bmp"), MarkedPicture(60, 80));
        StartedProgram program(dir.path());
        QVERIFY(!program.w().ImgPhoto->PictureEmpty());
        QVERIFY(!program.w().History->canUndo());
        QCOMPARE(program.w().focusWidget(), program.w().TrackSizeN);
    }

    void tooltipsShowTheKeyAfterTheHint() {
        EditFixture f;
        QCOMPARE(f.w().ImgBtZoomIn->Hint(), QStringLiteral("放大"));
        QCOMPARE(f.w().ImgBtZoomIn->ToolTipText(), QStringLiteral("放大 (+)"));
        QCOMPARE(f.w().ImgBtUndo->ToolTipText(), QStringLiteral("撤销 (Ctrl+Z)"));
        QCOMPARE(f.w().ImgBtNarrowR->ToolTipText(), QStringLiteral("→"));
    }
};

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
