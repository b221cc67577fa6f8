#pragma once

#include "catalog/PageLoaders.h"
#include "doc/Categories.h"
#include "doc/Composition.h"
#include "ui/CompareTray.h"
#include "ui/MainState.h"
#include "ui/Stage.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QKeyEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QTimer;

namespace tavix {

class EditHistory;
class TImage;
class FaceService;
struct FaceFitState;
struct LiveItem;
struct LivePlacement;
struct FitPlacement;
class TFrmAbout;
class TFrmCamera;
class TFrmCompare;
class TFrmPreview;
struct SheetContent;
class TFrmView;
struct SlotPage;
struct LookFile;
struct HistoryList;

// Where a layer's item came from, as the composition keeps it.
LayerSource LayerSourceOf(const ItemOrigin& origin);

// The main window. Controls are public fields named as in the layout; handlers are methods named
// after control and event. The handlers are split over files by subsystem:
//   FrmTavix.cpp          construction and layout, the wiring of events
//   FrmTavixStartup.cpp   FormShow and the start-up sequence
//   FrmTavixStrip.cpp     categories, album, paging, page loaders, background
//   FrmTavixApply.cpp     applying a thumbnail to its layer
//   FrmTavixLayers.cpp    layer menu, eye button, blend, RestoreGlasses
//   FrmTavixEdit.cpp      nudge, drag, zoom, flip
//   FrmTavixRotate.cpp    the angle control and rotation
//   FrmTavixSave.cpp      saving the composition, the save scale, the newest saved photo
//   FrmTavixAlbum.cpp     member name, rename, open a photo
//   FrmTavixHistory.cpp   the customer's saved looks in the strip
//   FrmTavixCounter.cpp   the sheet of looks (print or PDF) and the camera
//   FrmTavixComposition.cpp  the live composition, which the stage draws
//   FrmTavixChrome.cpp    dragging band, pressed look, tray, links, view and about buttons
class TFrmTavix : public QWidget {
public:
    explicit TFrmTavix(QWidget* parent = nullptr);
    ~TFrmTavix() override;

    // The secondary windows, created by the program entry after this one.
    void attachWindows(TFrmPreview* preview, TFrmAbout* about, TFrmView* view);
    TFrmPreview* FrmPreview = nullptr;
    TFrmAbout* FrmAbout = nullptr;
    TFrmView* FrmView = nullptr;

    MainState State;
    // The composition's undo history (EditHistory.h). A feature that changes the layers makes
    // one step by holding an EditHistory::Scope around the change.
    std::unique_ptr<EditHistory> History;

    // --- window-level controls, bottom to top (each category's button lies where the category
    // table puts it: buttonOf) ---
    TImage* ImgActLayer;
    TImage* ImgBtSelLayer2;
    TImage* ImgBtSelLayer;
    TImage* ImgBtTurn;
    TImage* ImgPageBack;
    TImage* ImgAD;
    TImage* ImgBakGrd;
    TImage* ImgBtAlmb;
    TImage* ImgBtNarrowR;
    TImage* ImgBtNarrowU;
    TImage* ImgBtNarrowD;
    TImage* ImgBtNarrowL;
    TImage* ImgBtF;
    TImage* ImgBtS;
    TImage* ImgBtB;
    TImage* ImgBtMovUp;
    TImage* ImgBtMovDn;
    TImage* ImgBtPagDn;
    TImage* ImgBtPagUp;
    TImage* ImgTopHLine;
    TImage* ImgSysCls;
    TImage* ImgVLineLeft;
    TImage* ImgBlwRightCone;
    TImage* Image2;
    TImage* ImgBlwLeftCone;
    TImage* ImgRename;
    TImage* ImgTavixLogo;
    QLabel* LabLogo;
    TImage* ImgVLineRight;
    TImage* ImgIco;
    TImage* ImgBtClose;
    TImage* ImgBtOpenPhoto;
    TImage* ImgBtZoomOutQ;
    TImage* ImgBtZoomOut;
    TImage* ImgBtZoomIn;
    TImage* ImgBtZoomInQ;
    TImage* ImgBtEye;
    TImage* ImgURL;
    TImage* ImgBtSavePhoto;
    TImage* ImgBtPreview;
    TImage* ImgAbout;
    QLabel* Label1;
    TImage* ImgBtChgBg;
    TImage* ImgBtOver;
    TImage* ImgAngUp;
    TImage* ImgAngDown;
    TImage* ImgBtUndo;
    TImage* ImgBtRedo;
    TImage* ImgBtBeforeAfter;
    QLabel* LabAngle;
    QLineEdit* EdMembName;
    TImage* ImgBtFaceFit;
    TImage* ImgBtFitOnApply;
    QLabel* LabFitNote;
    TStage* ScoBxShow; // draws the live composition
    TScrollBox* ScoBxImgList;
    QSlider* TrackSizeN;
    TImage* ImgBtPrintSheet;
    TImage* ImgBtCamera;
    TImage* ImgBtKeepLook; // "保留造型": the look into the compare tray
    TImage* ImgBtCompare;  // "对比造型": the compare window
    TImage* ImgBtHistory;  // "顾客的造型": the customer's saved looks in the strip

    // --- the stage's layers by name, bottom to top: the photo, the categories' layers and the logo
    // in the order of stageLayers(); each reads the live composition ---
    const StageLayer* ImgPhoto = nullptr;
    const StageLayer* ImgLogo = nullptr;

    // --- the strip, bottom to top ---
    TImage* ImgBackGrd;
    // The five slots, top to bottom; object names ImgScobox1 .. ImgScobox5.
    std::array<TImage*, kSlotCount> ImgScobox{};
    // Over the first slot while the customer's history has nothing to show: why.
    QLabel* LabHistoryNote;

    // The glasses' unblended picture and where it was last turned or fitted; null before the
    // start-up sequence made the glasses keep one (MakeGlassesBackup).
    const CompositionLayer::Unblended* GlassesBackup() const;
    void MakeGlassesBackup();

    // --- hidden images, created by the start-up sequence, never shown ---
    // The item image behind each slot, in the slots' order.
    std::array<std::unique_ptr<TImage>, kSlotCount> SlotItemImage;
    // Where the item behind each slot came from (a layer keeps its item's source and key in the
    // composition once applied).
    std::array<ItemOrigin, kSlotCount> SlotItemOrigin{};
    // The stage as a composition (FrmTavixComposition.cpp): every layer in stageLayers() order
    // with its picture, place, visibility and item key, where its item came from and what it
    // took as applied (the fit's record), and the glasses' unblended picture and blend.
    Composition CaptureComposition() const;
    // Puts a composition captured from this window back onto the stage, as one change of the
    // live composition.
    void ApplyComposition(const Composition& composition);
    // The composition the stage shows: everything that changes a layer changes it through its
    // operations, and the stage repaints what each one changed.
    Composition& liveComposition();
    // The index of a stage layer in the composition, -1 for none.
    int stageIndexOf(const StageLayer* layer) const {
        return layer != nullptr ? layer->index() : -1;
    }

    // The capture window, made on the first click of the camera button.
    TFrmCamera* FrmCamera = nullptr;
    // The compare window, made when first opened.
    TFrmCompare* FrmCompare = nullptr;
    // The looks the customer on the stage keeps to compare; emptied when another customer's
    // photo comes on the stage.
    CompareTray Tray;

    // --- non-visual components ---
    QMenu* PopMeuMin;
    QAction* PopMini1;     // "还原"
    QAction* PopMini3;     // "关于"
    QAction* PopMini2;     // "退出"
    QMenu* PopMeuSelLayer; // one item per category (menuItemOf), then MItemPhoto
    QAction* MItemPhoto;
    QTimer* TimerSetAngle;

    // Each category's controls and layers, made from the category table (Categories()).
    TImage* buttonOf(const Category& c) const;
    const StageLayer* layerOf(const Category& c) const;
    QAction* menuItemOf(const Category& c) const;
    // The mirrored twin that follows a category's layer, or null.
    const StageLayer* twinOf(const Category& c) const;
    const StageLayer* twinOf(const StageLayer* layer) const;
    // The category whose layer this is (null for the photo, the logo and a twin).
    const Category* categoryOf(const StageLayer* layer) const;
    // The glasses' layer, which the eye button blends and GlassesBackup keeps unblended.
    const StageLayer* glassesLayer() const { return layerOf(CategoryByPrefix("GL")); }

    // The photo, the categories' layers and the logo, bottom to top.
    QList<const StageLayer*> stageLayers() const;
    // The stage layer of that name (ImgPhoto, ImgHair …), or null.
    const StageLayer* layerNamed(const QString& name) const;

    // --- start-up (FrmTavixStartup.cpp) ---
    void FormShow();
    // The folder start-up takes as AppDir: the executable's folder, unless a test chose another
    // with setApplicationDirectoryForTests() (an empty string goes back to the executable's).
    static QString applicationDirectory();
    static void setApplicationDirectoryForTests(const QString& dir);

    // --- strip (FrmTavixStrip.cpp) ---
    // A category button: the category's pages fill the strip and its layer takes the clicks.
    void CategoryClick(const Category& category);
    void ImgBtAlmbClick();
    void ImgBtMovDnClick();
    void ImgBtMovUpClick();
    void ImgBtPagDnClick();
    void ImgBtPagUpClick();
    bool LoadPackagePage(const QString& prefix, const QString& packagePath, int start);
    bool LoadFolderPage(const QString& folder, const std::optional<QStringList>& list, int start,
                        FolderKind kind = FolderKind::Pictures);
    void TileBackground(TImage* image, const QString& folder, const QString& fileName,
                        const std::optional<QStringList>& list, int index);
    void ImgBtChgBgClick();

    // --- applying (FrmTavixApply.cpp) ---
    void ImgScoboxClick(TImage* slot, TImage* itemImage);
    // The member-name box from an album entry: hint = entry, text = entry without its first
    // ".bmp" (or else its first ".jpg", or else its first ".jpeg").
    void ShowMemberName(const QString& entry);

    // --- layers (FrmTavixLayers.cpp) ---
    void ImgBtSelLayerClick();
    // A layer-menu item: its picture into ImgActLayer, its layer as the edit target.
    void SelectEditLayer(QAction* item, const StageLayer* layer);
    void MItemCategoryClick(const Category& c) { SelectEditLayer(menuItemOf(c), layerOf(c)); }
    void MItemPhotoClick() { SelectEditLayer(MItemPhoto, ImgPhoto); }
    void RestoreGlasses(const StageLayer* image);
    void ImgBtEyeClick();
    // Whether the glasses' layer now shows the blend made by the eye button (GlassesBackup
    // keeps the unblended picture).
    bool GlassesBlended() const;

    // --- editing (FrmTavixEdit.cpp) ---
    void ImgBtNarrowRClick();
    void ImgBtNarrowLClick();
    void ImgBtNarrowUClick();
    void ImgBtNarrowDClick();
    void ImgBtZoomOutQClick();
    void ImgBtZoomOutClick();
    void ImgBtZoomInClick();
    void ImgBtZoomInQClick();
    void ZoomLayer(const StageLayer* image, int direction, int divisor);
    void StageLayerStartDrag();
    void StageLayerEndDrag();
    void RememberDragStart();
    void MoveByDragDelta(const StageLayer* image);
    void ImgBtOverClick();

    // --- rotation (FrmTavixRotate.cpp) ---
    void ImgBtTurnMouseMove(QPoint pos);
    void ImgBtTurnMouseDown(Qt::MouseButton button, QPoint pos);
    void ImgBtTurnMouseUp(Qt::MouseButton button, QPoint pos);
    void ImgBtTurnClick();
    void ImgAngUpMouseDown(Qt::MouseButton button, QPoint pos);
    void ImgAngUpMouseUp(Qt::MouseButton button, QPoint pos);
    void ImgAngDownMouseDown(Qt::MouseButton button, QPoint pos);
    void ImgAngDownMouseUp(Qt::MouseButton button, QPoint pos);
    void TimerSetAngleTimer();
    void StepAngle(bool up);
    void RotateLayer(const StageLayer* image, double angle);
    // Shows a signed angle (clockwise positive) in the angle control as stepping would.
    void ShowAngle(int clockwiseDegrees);

    // --- fitting items to the face (FrmTavixFaceFit.cpp) ---
    FaceService* Faces = nullptr;
    bool FitOnApply = false; // kept in sys/config.ini, [sys] FitOnApply
    // End of start-up: reads the setting; the model is read once the window has painted.
    void StartFaceFitting();
    void ImgBtFaceFitClick();
    void ImgBtFitOnApplyClick();
    // An item went onto its layer (the layer took it with its record): fitted when FitOnApply
    // is on and the face is known.
    void ItemApplied(const StageLayer* layer);
    // Every visible, non-empty item layer onto the face; false when no face is known.
    bool FitLayersToFace();
    void ShowFaceFitState();
    void ShowFitNote(const QString& text);
    // The look as the camera window's live mirror draws it: every visible item layer with a
    // fitting rule, its picture and anchors as a fit would take them. The camera window reads
    // the layers through this alone.
    std::vector<LiveItem> LiveLook();

    // --- saving (FrmTavixSave.cpp) ---
    void ImgBtSavePhotoClick();
    void ImgBtPreviewClick();
    void TrackSizeNChange();
    QImage StageScreenCopy();
    QImage SaveComposite(int scale);
    // The photo is shown and covers the stage point (300, 300): saving and the sheet need it.
    bool SaveGateOpen() const;

    // --- album (FrmTavixAlbum.cpp) ---
    void EdMembNameChange();
    void EdMembNameKeyDown(int key);
    void ImgRenameClick();
    void ImgBtOpenPhotoClick();
    // Puts a BMP or JPEG file on the stage as the open-photo button does with the file it asks
    // for; false (nothing changed) for a file of another kind. Throws when the file cannot be read.
    bool OpenPhotoFile(const QString& path);
    // The photo named on the program's command line (arguments after the program's own name, Qt's
    // options already taken out): the first one that is not an option, a path or a file:// address,
    // becomes the stage photo. Throws with a clear message when it is not a BMP or JPEG file or
    // cannot be read, and when an address names another host or holds a control character.
    void OpenPhotoArgument(const QStringList& arguments);
    void PhotoFit(int width);

    // --- looks (FrmTavixLooks.cpp) ---
    // Puts the look file at `path` on the stage in place of the whole composition, as one step.
    // Throws LookError naming the file when it cannot be read; then nothing has changed.
    void OpenLook(const QString& path);
    // The editable look of a save: `composition` saved at `scale` as `jpeg`.
    LookFile LookOfSave(const Composition& composition, int scale, const QByteArray& jpeg) const;
    // Tests: runs after a save's JPEG is in place and before its look is written.
    std::function<void()> beforeLookWriteForTests;
    // Tests: runs after the stage took in a change of the live composition (the layer's index,
    // -1 for any), as a failure to show it would.
    std::function<void(int)> afterLayerChangeForTests;

    // --- the customer's history (FrmTavixHistory.cpp) ---
    // The strip lists the saved looks of the customer on the stage, newest first, paged by the
    // paging buttons; a category or the album button leaves it as they leave each other.
    void ImgBtHistoryClick();
    // The slot's look onto the stage, as OpenLook does; a white slot does nothing.
    void OpenHistoryLook(int slot);
    // Asks, then removes the slot's look file (its saved picture stays) and lists again.
    void DeleteHistoryLook(int slot);
    bool HistoryShown() const { return historyShown_; }
    // The history's page at `start` into the strip; the page-complete flag, as the loaders give.
    bool LoadHistoryPage(int start);
    // The customer a save would name now: an opened look's while its photo is on the stage, else
    // the album photo's file name without its extension; empty while the stage has no photo.
    QString MemberOnStage() const;
    // The look file behind each slot of the page on show (empty: a white slot).
    std::array<QString, kSlotCount> HistorySlotLook;

    // --- at the counter (FrmTavixCounter.cpp) ---
    void ImgBtPrintSheetClick();
    SheetContent CollectSheet();
    void ImgBtCameraClick();
    // Stores a kept camera picture as a new album photo and puts it on the stage; throws when
    // the photo cannot be written (then nothing has changed).
    void KeepCameraPicture(const QImage& picture);
    // "Keep" of a frame the live mirror drew: the frame as the new photo (as above) and each
    // item where it was drawn, mapped through the photo's place on the stage; one step.
    void KeepMirrorPicture(const QImage& frame, const std::vector<LivePlacement>& placements);
    // One row per category whose layer shows an item, as the sheet lists them.
    QList<SheetItem> SheetItemsOf(const Composition& look);

    // --- kept looks and their comparison (FrmTavixCompare.cpp) ---
    void ImgBtKeepLookClick();
    void ImgBtCompareClick();
    // The look on the stage as the tray keeps it.
    KeptLook KeepCurrentLook();
    // Puts a kept look back on the stage (one undo step) or drops it from the tray.
    void BringBackKeptLook(int index);
    void DropKeptLook(int index);
    // The photo or the member-name box's hint changed: another customer's photo (the name box
    // names someone other than the tray's looks do) empties the tray; another photo of the same
    // customer, or a rename of their photo, does not.
    void CustomerMaybeChanged();
    void ShowTrayInCompare();
    // The member name the tray's looks belong to (empty while the tray is empty).
    QString trayMember_;

    // --- chrome (FrmTavixChrome.cpp) ---
    // True when the window-relative point lies in the dragging band.
    static bool InDraggingBand(QPoint windowPos);
    void PressButton(TImage* img);
    void ReleaseButton(TImage* img);
    void ImgSysClsMouseDown(Qt::MouseButton button, QPoint pos);
    void ImgSysClsMouseUp(Qt::MouseButton button, QPoint pos);
    void PopMini1Click();
    void PopMini3Click();
    void PopMini2Click();
    void ImgBtCloseClick();
    void ImgURLClick();
    void ImgURLMouseMove(QPoint pos);
    void ImgADClick();
    void ImgADMouseMove(QPoint pos);
    void ImgBtSelLayer2Click();
    void ImgBtSelLayer2MouseMove(QPoint pos);
    // A mouse event at a window-relative point, seen by the window or by a control lying in the
    // dragging band; true when the band took it (the control must not see it).
    bool DraggingBandMouse(QMouseEvent* e, QPoint windowPos);

    // --- comfort (FrmTavixComfort.cpp): undo, redo, before/after, the keyboard ---
    void ImgBtUndoClick();
    void ImgBtRedoClick();
    // While held, the stage shows the photo alone; nothing else changes.
    void ShowBeforeAfter(bool photoAlone);
    bool ShowingPhotoAlone() const { return ScoBxShow->photoAlone(); }
    // A key pressed anywhere in the program's windows; true when it was a command.
    bool CommandKey(QKeyEvent* e);

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the photo on the stage came from, for the look a save writes: while the photo layer
    // shows this picture unedited, the look keeps its JPEG file's bytes (read from `path`, or
    // brought by an opened look) instead of a lossless copy, and an opened look's member name.
    struct PhotoRecord {
        qint64 picture = 0; // cacheKey of the picture as loaded
        QString path;
        QByteArray jpeg;
        bool fromLook = false;
        QString memberName;
    };
    PhotoRecord photoRecord_;
    QString memberNameOf(const Composition& composition) const;

    // The history in the strip: whose it is, listed again when the customer changes.
    bool historyShown_ = false;
    QString historyMember_;
    // The looks listed; shared, so the window's destructor need not see the type.
    std::shared_ptr<HistoryList> historyLooks_;
    void listHistory();
    void leaveHistory();
    // Another customer on the stage, or a new look saved: the list on show follows.
    void historyMayHaveChanged(bool saved);
    // The item descriptions of the look opened last: an item that has left the catalog keeps
    // its description when the look is saved again.
    QMap<QString, QString> lookDescriptions_;
    QByteArray photoJpegOf(const Composition& composition) const;

    // The start-up sequence's steps (FrmTavixStartup.cpp); a StartupStep runs a body and keeps
    // what it throws for the report at the end.
    using StartupStep = std::function<void(const std::function<void()>&)>;
    void startProgramFolders(const StartupStep& step);
    void startAboutPicture(const StartupStep& step);
    void startState();
    void startFolderLists(const StartupStep& step);
    void startStripAndLogo();
    void startBackground(const StartupStep& step);
    void startAlbum(const StartupStep& step);

    void buildControls();
    void makeWindowImages();
    void makeCategoryButtonsAbove(const QString& name);
    void makeWindowedControls();
    void makeStage();
    void makeStrip();
    void makeMenus();
    void wirePressedLook();
    void wireStrip();
    void wireLayers();
    void wireEditing();
    void wireRotation();
    void wireSaving();
    void wireChrome();
    void wireEvents();
    void wireFaceFit();
    // Puts `picture` on the category's layer at `placement` (turned as the rotate button turns),
    // and its twin, when it has one, at `twinPlace` with `twinPicture`.
    void placeLayer(const Category& category, const QImage& picture, const QImage& twinPicture,
                    const FitPlacement& placement, const std::optional<FitPlacement>& twinPlace);
    // Fits every layer, or only the layer of `only`, to the face on the stage.
    void fitToFace(const FaceLandmarks& stageFace, const Category* only);
    // The mirror of a layer's applied picture, made once and reused while it is the same one.
    QImage mirroredPicture(const StageLayer* layer, const QImage& applied);
    void centreOnScreen();
    // Mirrors a page the loaders filled into the slot controls and item images.
    void showPage(const SlotPage& page);
    SlotPage currentPage() const;

    // One entry per category, in the table's order.
    struct CategoryControls {
        TImage* button = nullptr;
        const StageLayer* layer = nullptr;
        const StageLayer* twin = nullptr;
        QAction* menuItem = nullptr;
    };
    std::vector<CategoryControls> categoryControls_;
    Composition live_;
    // The layers of live_ by name, bottom to top.
    std::vector<std::unique_ptr<StageLayer>> stageLayers_;
    // Tells the stage and the photo's followers of each change of live_
    // (FrmTavixComposition.cpp).
    std::unique_ptr<CompositionListener> stageView_;
    // The photo as last announced, so its followers hear of a new photo once.
    qint64 shownPhotoKey_ = 0;
    // The live composition of the empty stage and its layers' names.
    void makeComposition();
    // After a change of `layer` (-1: any): the stage repaints, and a new photo is told on.
    void compositionChanged(int layer);
    // A new picture came onto the photo layer.
    void photoChanged();
    const CategoryControls& controlsOf(const Category& c) const;

    // Shared, so the window's destructor need not see the type.
    std::shared_ptr<FaceFitState> faceFit_;
    bool centred_ = false;
    // Manual move where the window system refuses startSystemMove().
    bool manualMove_ = false;
    QPoint manualMoveOffset_;
    // The buttons whose press the dragging band took; only their releases are the band's.
    Qt::MouseButtons bandPresses_;
    // Keeps band presses away from the controls lying in the band (FrmTavixChrome.cpp).
    void installDraggingBand();
    void wireComfort();
    // Application-wide key handling, installed on the application by wireComfort().
    std::unique_ptr<QObject> keyFilter_;
};

} // namespace tavix
