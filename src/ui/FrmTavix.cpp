/*
 * Builds the main window from fixed coordinates, joins its controls to their handlers and answers
 * lookups between categories, buttons, stage layers and menu items. The constructor first creates
 * the controls, then assigns the callbacks, because wiring dereferences the pointers that building
 * stores. Whatever belongs to a category sits in categoryControls_ at the category's index in the
 * Categories() table, and the build steps fill those entries bit by bit. Stage layers are owned by
 * stageLayers_, in the order of the layers in live_, and other members only point at them. The
 * strip's contents can be copied out and put back as a SlotPage.
 */
#include "ui/FrmTavix.h"

#include "catalog/PageLoaders.h"
#include "forms/Artwork.h"
#include "forms/ErrorReport.h"
#include "forms/TEdit.h"
#include "forms/TImage.h"
#include "ui/EditHistory.h"
#include "ui/Fonts.h"
#include "ui/Settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <cstring>

namespace tavix {

namespace {

// Used for both the window background and the base of the frameless name box, so the box blends
// into the window.
const QColor kCream(255, 251, 240);

// A category's place in the table, which is also its place in the window's lists.
std::size_t IndexOf(const Category& c) {
    // The subtraction only works for a reference into the table itself: the third entry gives 2,
    // while a copy of a Category would give a meaningless index. Callers therefore pass categories
    // by reference and never copy them.
    return static_cast<std::size_t>(&c - Categories().data());
}

// Bits to combine for MakeImage: Tip | Stretch is 1 + 4 = 5. A bit that is left out switches its
// property off, except that Hidden and Picture act only when present.
enum Display : unsigned {
    Tip = 1u << 0,
    Auto = 1u << 1,
    Stretch = 1u << 2,
    Transparent = 1u << 3,
    Hidden = 1u << 4,
    Picture = 1u << 5,
};

// A plain picture of the control's size for controls whose artwork does not exist.
QImage PlainPicture(int w, int h) {
    // Sizes below 1 are raised to 1, because a QImage with a zero side is null and could not be
    // painted on.
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    img.fill(QColor(226, 218, 200));
    QPainter p(&img);
    p.setPen(QColor(160, 150, 130));
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the minus
    // one: for 32 x 32 the outline runs from pixel 0 to pixel 31 and stays inside the picture.
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    return img;
}

// Creates an image control at its designed place and applies the Display bits. The name serves two
// purposes: it is passed to the control and it is the key under which its artwork is looked up, so
// renaming a control also changes which artwork it gets.
TImage* MakeImage(QWidget* parent, const QString& name, int left, int top, int width, int height,
                  unsigned display, const QString& hint = {}) {
    auto* img = new TImage(parent, name);
    img->setGeometry(left, top, width, height);
    img->setStretch((display & Stretch) != 0);
    img->setTransparent((display & Transparent) != 0);
    img->setShowHint((display & Tip) != 0);
    img->setHint(hint);
    // Without the Picture bit the control starts with no picture, as the strip's slots do. With
    // it, missing artwork is replaced by a drawn box of the designed size, so the control can
    // still be seen.
    if ((display & Picture) != 0) {
        if (HasArtwork(name))
            img->setArtwork(name);
        else
            img->setPicture(PlainPicture(width, height));
    }
    img->setAutoSize((display & Auto) != 0);
    if ((display & Hidden) != 0)
        img->setVisibleFlag(false);
    return img;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, int left, int top, int width, int height,
                  const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(left, top, width, height);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The layer menu shows its item pictures at their own 32 x 32 (menus default to small icons).
class LayerMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Only the small icon size is overridden; all other metrics go on to the base style, so
        // the rest of the menu keeps its usual measures.
        if (metric == PM_SmallIconSize)
            return 32;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QIcon MenuIcon(const QString& name, int size) {
    QPixmap pm = ArtworkPixmap(name, QSize(size, size), 2.0);
    // A null pixmap means no usable artwork, so the entry gets the plain box in the same size
    // instead of an empty icon.
    if (pm.isNull())
        pm = QPixmap::fromImage(PlainPicture(size, size));
    return QIcon(pm);
}

} // namespace

TFrmTavix::TFrmTavix(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmTavix"));
    setWindowTitle(QStringLiteral("Tavix"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The size is fixed because each control is placed by absolute coordinates and nothing is laid
    // out again: the top line, for instance, is exactly 877 wide. A change here needs matching
    // changes in the control table.
    setFixedSize(877, 711);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCream);
    setPalette(pal);
    setFont(WindowFont());
    QIcon icon = MenuIcon(QStringLiteral("AppIcon"), 32);
    setWindowIcon(icon);
    History = std::make_unique<EditHistory>(*this);
    // Building must come before wiring, since the wire methods assign callbacks through the
    // control pointers that buildControls sets.
    buildControls();
    wireEvents();
    installDraggingBand();
}

// Defined here, where EditHistory.h is included, because deleting the object held by History needs
// the complete type.
TFrmTavix::~TFrmTavix() = default;

// Keeps the pointers without taking ownership, so the three windows must live as long as this one
// uses them.
void TFrmTavix::attachWindows(TFrmPreview* preview, TFrmAbout* about, TFrmView* view) {
    FrmPreview = preview;
    FrmAbout = about;
    FrmView = view;
}
void TFrmTavix::buildControls() {
    // One empty entry per category has to exist first: makeWindowImages, makeStage and makeMenus
    // each write their own fields by index and do not grow the vector.
    categoryControls_.assign(Categories().size(), {});
    makeWindowImages();
    // The order of these calls matters in two ways. Qt stacks a later sibling above an earlier
    // one, so the windowed controls must follow the images. And makeStage and makeStrip use
    // ScoBxShow and ScoBxImgList, which makeWindowedControls creates.
    makeWindowedControls();
    makeStage();
    makeComposition();
    makeStrip();
    makeMenus();
}

// The window-level images and labels, in stacking order, bottom to top; a category's button
// comes right after the control the table puts it above.
void TFrmTavix::makeWindowImages() {
    // One row of the table. The pointer to member says which field of the window receives the new
    // control, so a single loop can build images and labels and still fill named members. Exactly
    // one of the two pointers is set in a row.
    struct FixedControl {
        TImage* TFrmTavix::*image; // or, where it is null, the label
        QLabel* TFrmTavix::*label;
        const char* name;
        int left, top, width, height;
        unsigned display; // an image's
        const char* text; // an image's hint (translated), a label's caption; may be null
    };
    // The order of the rows is the stacking order, so moving a row can hide a control behind its
    // neighbour: ImgBtSelLayer2 covers x 11 to 74 and must precede ImgBtSelLayer, which starts at
    // 55. QT_TRANSLATE_NOOP only marks a text for the translation tools; the lookup itself happens
    // in the loop below.
    static constexpr FixedControl kControls[] = {
        {&TFrmTavix::ImgActLayer, nullptr, "ImgActLayer", 21, 39, 32, 32, Tip | Stretch,
         QT_TRANSLATE_NOOP("TFrmTavix", "查看")},
        {&TFrmTavix::ImgBtSelLayer2, nullptr, "ImgBtSelLayer2", 11, 38, 64, 33,
         Tip | Auto | Stretch | Transparent | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "查看")},
        {&TFrmTavix::ImgBtSelLayer, nullptr, "ImgBtSelLayer", 55, 38, 20, 33,
         Tip | Auto | Stretch | Transparent | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "选择图层")},
        {&TFrmTavix::ImgBtTurn, nullptr, "ImgBtTurn", 325, 38, 52, 32, Tip | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "旋转")},
        {&TFrmTavix::ImgPageBack, nullptr, "ImgPageBack", 690, 642, 109, 31, Tip | Auto | Picture,
         nullptr},
        // Its hint is the advertiser's, from the settings (below).
        {&TFrmTavix::ImgAD, nullptr, "ImgAD", 460, 36, 215, 37, Tip | Hidden | Picture, nullptr},
        {&TFrmTavix::ImgBakGrd, nullptr, "ImgBakGrd", 10, 77, 665, 560, Stretch | Picture, nullptr},
        {&TFrmTavix::ImgBtAlmb, nullptr, "ImgBtAlmb", 838, 388, 32, 32, Tip | Auto | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "我的相册")},
        {&TFrmTavix::ImgBtNarrowR, nullptr, "ImgBtNarrowR", 77, 661, 23, 23, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtNarrowU, nullptr, "ImgBtNarrowU", 53, 638, 23, 23, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtNarrowD, nullptr, "ImgBtNarrowD", 53, 684, 23, 23, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtNarrowL, nullptr, "ImgBtNarrowL", 29, 661, 23, 23, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtF, nullptr, "ImgBtF", 497, 647, 32, 32, Tip | Auto | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "正面")},
        {&TFrmTavix::ImgBtS, nullptr, "ImgBtS", 540, 647, 32, 32, Tip | Auto | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "侧面")},
        {&TFrmTavix::ImgBtB, nullptr, "ImgBtB", 580, 648, 32, 32, Tip | Auto | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "后面")},
        {&TFrmTavix::ImgBtMovUp, nullptr, "ImgBtMovUp", 723, 649, 19, 19, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtMovDn, nullptr, "ImgBtMovDn", 748, 650, 19, 19, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtPagDn, nullptr, "ImgBtPagDn", 772, 649, 19, 19, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtPagUp, nullptr, "ImgBtPagUp", 698, 649, 19, 19, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgTopHLine, nullptr, "ImgTopHLine", 0, 0, 877, 33, Stretch | Picture,
         nullptr},
        {&TFrmTavix::ImgSysCls, nullptr, "ImgSysCls", 839, 6, 21, 21, Auto | Picture, nullptr},
        {&TFrmTavix::ImgVLineLeft, nullptr, "ImgVLineLeft", 0, 27, 4, 678, Stretch | Picture,
         nullptr},
        {&TFrmTavix::ImgBlwRightCone, nullptr, "ImgBlwRightCone", 870, 705, 13, 9, Picture,
         nullptr},
        {&TFrmTavix::Image2, nullptr, "Image2", 7, 708, 868, 9, Picture, nullptr},
        {&TFrmTavix::ImgBlwLeftCone, nullptr, "ImgBlwLeftCone", 0, 705, 17, 9, Picture, nullptr},
        {&TFrmTavix::ImgRename, nullptr, "ImgRename", 818, 49, 27, 27,
         Tip | Auto | Hidden | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "重命名")},
        {&TFrmTavix::ImgTavixLogo, nullptr, "ImgTavixLogo", 14, 3, 27, 27,
         Stretch | Transparent | Picture, nullptr},
        {nullptr, &TFrmTavix::LabLogo, "LabLogo", 49, 5, 62, 23, 0, "Tavix  "},
        {&TFrmTavix::ImgVLineRight, nullptr, "ImgVLineRight", 873, 28, 4, 679, Stretch | Picture,
         nullptr},
        {&TFrmTavix::ImgIco, nullptr, "ImgIco", 838, 549, 32, 32, Tip | Auto | Hidden | Picture,
         nullptr},
        {&TFrmTavix::ImgBtClose, nullptr, "ImgBtClose", 812, 674, 40, 23, Auto | Picture, nullptr},
        {&TFrmTavix::ImgBtOpenPhoto, nullptr, "ImgBtOpenPhoto", 692, 46, 32, 32,
         Tip | Auto | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "快速打开")},
        {&TFrmTavix::ImgBtZoomOutQ, nullptr, "ImgBtZoomOutQ", 135, 38, 32, 32,
         Tip | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "快速缩小")},
        {&TFrmTavix::ImgBtZoomOut, nullptr, "ImgBtZoomOut", 172, 38, 32, 32,
         Tip | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "缩小")},
        {&TFrmTavix::ImgBtZoomIn, nullptr, "ImgBtZoomIn", 209, 38, 32, 32, Tip | Stretch | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "放大")},
        {&TFrmTavix::ImgBtZoomInQ, nullptr, "ImgBtZoomInQ", 246, 38, 32, 32,
         Tip | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "快速放大")},
        {&TFrmTavix::ImgBtEye, nullptr, "ImgBtEye", 82, 45, 26, 24, Tip | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "显示/隐藏")},
        // Its hint is the product's slogan, from the settings (below).
        {&TFrmTavix::ImgURL, nullptr, "ImgURL", 155, 616, 280, 70,
         Tip | Auto | Transparent | Picture, nullptr},
        {&TFrmTavix::ImgBtSavePhoto, nullptr, "ImgBtSavePhoto", 380, 39, 32, 32,
         Tip | Auto | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "保存相片")},
        {&TFrmTavix::ImgBtPreview, nullptr, "ImgBtPreview", 838, 426, 32, 32,
         Tip | Auto | Stretch | Transparent | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "浏览")},
        {&TFrmTavix::ImgAbout, nullptr, "ImgAbout", 838, 466, 32, 32,
         Tip | Auto | Stretch | Transparent | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "关于")},
        {nullptr, &TFrmTavix::Label1, "Label1", 733, 60, 84, 13, 0, "______________"},
        {&TFrmTavix::ImgBtChgBg, nullptr, "ImgBtChgBg", 802, 642, 30, 30, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtOver, nullptr, "ImgBtOver", 288, 38, 32, 32, Tip | Stretch | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "翻转")},
        {&TFrmTavix::ImgAngUp, nullptr, "ImgAngUp", 362, 39, 7, 14, Tip | Auto | Hidden | Picture,
         nullptr},
        {&TFrmTavix::ImgAngDown, nullptr, "ImgAngDown", 362, 56, 7, 14,
         Tip | Auto | Hidden | Picture, nullptr},
        {nullptr, &TFrmTavix::LabAngle, "LabAngle", 362, 48, 6, 13, 0, "0"},
        {&TFrmTavix::ImgBtPrintSheet, nullptr, "ImgBtPrintSheet", 433, 41, 26, 26,
         Tip | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "打印试戴单")},
        {&TFrmTavix::ImgBtCamera, nullptr, "ImgBtCamera", 654, 647, 32, 32, Tip | Stretch | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "拍摄相片")},
        {&TFrmTavix::ImgBtKeepLook, nullptr, "ImgBtKeepLook", 838, 628, 32, 32,
         Tip | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "保留造型")},
        {&TFrmTavix::ImgBtCompare, nullptr, "ImgBtCompare", 112, 647, 32, 32,
         Tip | Stretch | Picture, QT_TRANSLATE_NOOP("TFrmTavix", "对比造型")},
        {&TFrmTavix::ImgBtHistory, nullptr, "ImgBtHistory", 847, 50, 24, 24, Tip | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "顾客的造型")},
        {&TFrmTavix::ImgBtUndo, nullptr, "ImgBtUndo", 440, 651, 24, 24, Tip | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "撤销")},
        {&TFrmTavix::ImgBtRedo, nullptr, "ImgBtRedo", 468, 651, 24, 24, Tip | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "重做")},
        {&TFrmTavix::ImgBtBeforeAfter, nullptr, "ImgBtBeforeAfter", 618, 647, 32, 32, Tip | Picture,
         QT_TRANSLATE_NOOP("TFrmTavix", "按住查看原相片")},
        {&TFrmTavix::ImgBtFaceFit, nullptr, "ImgBtFaceFit", 838, 506, 32, 32, Tip | Auto | Picture,
         nullptr},
        {&TFrmTavix::ImgBtFitOnApply, nullptr, "ImgBtFitOnApply", 838, 590, 32, 32,
         Tip | Auto | Picture, nullptr},
        {nullptr, &TFrmTavix::LabFitNote, "LabFitNote", 824, 541, 53, 14, 0, nullptr},
    };
    for (const FixedControl& c : kControls) {
        const QString name = QLatin1String(c.name);
        if (c.image == nullptr) {
            // A label's text is used untranslated and read as Latin-1, so a caption with other
            // characters would come out garbled. A null text gives an empty label. The display
            // bits are not applied to labels.
            this->*c.label =
                MakeLabel(this, name, c.left, c.top, c.width, c.height, QLatin1String(c.text));
            // This skips the category buttons too, so a category's buttonAbove must name an image
            // or another category's button. If it named a label, the category would get no button
            // and wiring would meet a null pointer.
            continue;
        }
        this->*c.image = MakeImage(
            this, name, c.left, c.top, c.width, c.height, c.display,
            c.text != nullptr ? QCoreApplication::translate("TFrmTavix", c.text) : QString());
        // Called at once, before the next row is created, because the moment of creation decides
        // the stacking.
        makeCategoryButtonsAbove(name);
    }

    ImgAD->setHint(settings::AdBrand() + QStringLiteral(" ") + settings::AdSlogan());
    ImgURL->setHint(settings::ProductSlogan());
    {
        QFont f = NamedFont(QStringLiteral("Comic Sans MS"), 16);
        f.setItalic(true);
        LabLogo->setFont(f);
        QPalette lp = LabLogo->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        LabLogo->setPalette(lp);
        LabLogo->setToolTip(settings::ProductSlogan());
    }
    // The icon control is looked up under its own name by MakeImage; the application icon, where
    // it exists, replaces that result.
    if (HasArtwork(QStringLiteral("AppIcon")))
        ImgIco->setArtwork(QStringLiteral("AppIcon"));
    LabAngle->setToolTip(QCoreApplication::translate("TFrmTavix", "顺时针"));
    // Both notes are hidden by hand, since the Hidden bit has no effect on a label row.
    LabAngle->hide();
    LabFitNote->hide();
}

// A category's button, where the table places it, and the buttons placed above it in turn.
void TFrmTavix::makeCategoryButtonsAbove(const QString& name) {
    // Works depth first. If A and C both lie above X, and B lies above A, the buttons are created
    // in the order A, B, C. The chains in the table must not form a loop, or the recursion would
    // never end.
    for (const Category& c : Categories()) {
        if (c.buttonAbove != name)
            continue;
        // The entry is found by table index, so buttonOf returns this button from now on. The hint
        // is translated in the "Category" context, unlike the window's own texts.
        categoryControls_[IndexOf(c)].button = MakeImage(
            this, c.buttonName, c.buttonPlace.x(), c.buttonPlace.y(), 32, 32, Tip | Auto | Picture,
            QCoreApplication::translate("Category", c.hint.constData()));
        makeCategoryButtonsAbove(c.buttonName);
    }
}

// The windowed controls lie above every image and label.
void TFrmTavix::makeWindowedControls() {
    QWidget* w = this;
    // Text and tooltip start out equal. Neither call reaches a handler, because the textChanged
    // connection and the event filter are only added later, in wireSaving.
    EdMembName = new TEdit(QStringLiteral("Mirel"), w);
    EdMembName->setObjectName(QStringLiteral("EdMembName"));
    EdMembName->setGeometry(736, 46, 79, 26);
    EdMembName->setFrame(false);
    EdMembName->setToolTip(QStringLiteral("Mirel"));
    {
        QFont f = NamedFont(QStringLiteral("幼圆"), 20);
        f.setBold(true);
        EdMembName->setFont(f);
        QPalette ep = EdMembName->palette();
        ep.setColor(QPalette::Base, kCream);
        EdMembName->setPalette(ep);
        // Right-to-left reading order with the alignment left as it was.
        EdMembName->setLayoutDirection(Qt::RightToLeft);
        // In a right-to-left widget Qt mirrors AlignLeft to the right edge; AlignAbsolute prevents
        // that and keeps the text on the left.
        EdMembName->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    ScoBxShow = new TStage(w, QStringLiteral("ScoBxShow"));
    ScoBxShow->setGeometry(31, 94, 623, 525);
    ScoBxImgList = new TScrollBox(w, QStringLiteral("ScoBxImgList"));
    ScoBxImgList->setGeometry(688, 77, 145, 561);
    TrackSizeN = new QSlider(Qt::Vertical, w);
    TrackSizeN->setObjectName(QStringLiteral("TrackSizeN"));
    TrackSizeN->setGeometry(414, 40, 17, 33);
    // The slider has five positions, 0 to 4, and starts in the middle at 2.
    TrackSizeN->setRange(0, 4);
    TrackSizeN->setPageStep(1);
    TrackSizeN->setSingleStep(4);
    TrackSizeN->setValue(2);
    // A vertical QSlider has its maximum at the top by default. The appearance and the keys are
    // two separate settings, so both are inverted to keep the direction of the keys in step with
    // what is drawn.
    TrackSizeN->setInvertedAppearance(true); // the top end is the minimum
    TrackSizeN->setInvertedControls(true);
    // Written out here because setValue above ran before TrackSizeNChange was connected, so no
    // handler has reacted to the starting value.
    TrackSizeN->setToolTip(QStringLiteral("x2"));
    // Each call links one pair, and together they make the chain slider, name box, stage, strip.
    // The calls must stay in this order for the chain to hold.
    QWidget::setTabOrder(TrackSizeN, EdMembName);
    QWidget::setTabOrder(EdMembName, ScoBxShow);
    QWidget::setTabOrder(ScoBxShow, ScoBxImgList);
}

// The stage and its layers, bottom to top: the photo, the categories in the table's stacking
// order (a twin just under its layer) and the hidden logo at its place among them. A press on any
// layer drags the edit layer: one pair of stage-wide handlers serves them all.
void TFrmTavix::makeStage() {
    live_ = Composition::Standard(QRect(88, 7, 489, 506), QRect(8, 472, 100, 30));
    // Clearing destroys the old layers and leaves ImgPhoto, ImgLogo and the layer and twin
    // pointers of the categories dangling until the loop below sets them again.
    stageLayers_.clear();
    for (int i = 0; i < live_.size(); ++i) {
        const CompositionLayer& l = live_.layer(i);
        QString name;
        // Item and Twin layers must have a category that points into the Categories() table,
        // because the name is read from it and IndexOf is applied to it further down.
        switch (l.kind) {
        case LayerKind::Photo:
            name = QStringLiteral("ImgPhoto");
            break;
        case LayerKind::Logo:
            name = QStringLiteral("ImgLogo");
            break;
        case LayerKind::Item:
            name = l.category->layerName;
            break;
        case LayerKind::Twin:
            name = l.category->twinName;
            break;
        }
        // The layer is given its index in live_, and it is also stored at that position in
        // stageLayers_. The two lists therefore have to keep the same length and order.
        auto layer = std::make_unique<StageLayer>(live_, i, name);
        // The plain pointers are taken before the layer is moved into the vector, as layer would
        // be null afterwards. They stay valid when the vector grows, because only the unique_ptr
        // moves and not the object. The last branch takes whatever is left, which is the Twin
        // kind.
        if (l.kind == LayerKind::Photo)
            ImgPhoto = layer.get();
        else if (l.kind == LayerKind::Logo)
            ImgLogo = layer.get();
        else if (l.kind == LayerKind::Item)
            categoryControls_[IndexOf(*l.category)].layer = layer.get();
        else
            categoryControls_[IndexOf(*l.category)].twin = layer.get();
        stageLayers_.push_back(std::move(layer));
    }
    // The stage reports drags as a whole, so these handlers are set once and not for each layer.
    ScoBxShow->OnStartDrag = [this] { StageLayerStartDrag(); };
    ScoBxShow->OnEndDrag = [this] { StageLayerEndDrag(); };
}

// The strip, bottom to top.
void TFrmTavix::makeStrip() {
    QWidget* strip = ScoBxImgList;
    // Created first so that it lies below the slots; it has no display bits and so starts without
    // a picture.
    ImgBackGrd = MakeImage(strip, "ImgBackGrd", 16, 400, 33, 33, 0);
    // The designed tops; start-up spaces the slots out afterwards.
    constexpr std::array<int, kSlotCount> slotTops{10, 135, 183, 232, 282};
    // Names count from 1 and indexes from 0, so index 4 is ImgScobox5. At the designed tops the
    // slots overlap: the second starts at 135 and is 110 high, yet the third starts at 183. They
    // are only clear of each other after the later spacing.
    for (int i = 0; i < kSlotCount; ++i) {
        const QByteArray name = "ImgScobox" + QByteArray::number(i + 1);
        ImgScobox[static_cast<std::size_t>(i)] =
            MakeImage(strip, name.constData(), 25, slotTops[static_cast<std::size_t>(i)], 90, 110,
                      Tip | Stretch);
    }
    // Made after the slots, so it lies above them. It stays hidden and gets no geometry here, so
    // the code that shows it has to place it as well.
    LabHistoryNote = new QLabel(strip);
    LabHistoryNote->setObjectName(QStringLiteral("LabHistoryNote"));
    LabHistoryNote->setWordWrap(true);
    LabHistoryNote->setAlignment(Qt::AlignCenter);
    LabHistoryNote->setStyleSheet(QStringLiteral("color: #1F5F66;"));
    LabHistoryNote->hide();
}

// The non-visual components.
void TFrmTavix::makeMenus() {
    PopMeuMin = new QMenu(this);
    PopMeuMin->setObjectName(QStringLiteral("PopMeuMin"));
    // The menu shows its entries in the order they are added, which here is 1, 3, 2; the numbers
    // in the names do not give the position.
    PopMini1 = PopMeuMin->addAction(MenuIcon(QStringLiteral("PopMini1"), 16),
                                    QCoreApplication::translate("TFrmTavix", "还原"));
    PopMini3 = PopMeuMin->addAction(MenuIcon(QStringLiteral("PopMini3"), 16),
                                    QCoreApplication::translate("TFrmTavix", "关于"));
    PopMini2 = PopMeuMin->addAction(MenuIcon(QStringLiteral("PopMini2"), 16),
                                    QCoreApplication::translate("TFrmTavix", "退出"));
    PopMeuSelLayer = new QMenu(this);
    PopMeuSelLayer->setObjectName(QStringLiteral("PopMeuSelLayer"));
    // The item's name is both the key of its icon and its object name, so the action can be found
    // again by that name.
    const auto addLayerItem = [this](const QString& name, const QString& caption) {
        QAction* a = PopMeuSelLayer->addAction(MenuIcon(name, 32), caption);
        a->setObjectName(name);
        return a;
    };
    {
        auto* style = new LayerMenuStyle();
        // QWidget::setStyle does not take ownership, so the style is made a child of the menu and
        // is deleted with it.
        style->setParent(PopMeuSelLayer);
        PopMeuSelLayer->setStyle(style);
    }
    // The entries follow the order of the category table, and the photo's entry is added after
    // them as the last one.
    for (const Category& c : Categories())
        categoryControls_[IndexOf(c)].menuItem = addLayerItem(
            c.menuItemName, QCoreApplication::translate("Category", c.caption.constData()));
    MItemPhoto = addLayerItem(QStringLiteral("MItemPhoto"),
                              QCoreApplication::translate("TFrmTavix", "相片"));
    TimerSetAngle = new QTimer(this);
    TimerSetAngle->setObjectName(QStringLiteral("TimerSetAngle"));
    // Only the interval is set, ten ticks a second; the timer is not started here.
    TimerSetAngle->setInterval(100);
}

void TFrmTavix::wireEvents() {
    // The steps can be separate because the pressed look uses OnMouseDown and OnMouseUp while the
    // buttons' actions use OnClick. An event holds one handler, so assigning OnMouseDown on one of
    // those buttons in a later step would replace its pressed look.
    wirePressedLook();
    wireStrip();
    wireLayers();
    wireEditing();
    wireRotation();
    wireSaving();
    wireChrome();
    wireComfort();
    wireFaceFit();
}

// Every button designed with ShowHint on, except the rotate button and the angle arrows, whose
// handlers decide for themselves; the counter's buttons (sheet, camera) press alike.
void TFrmTavix::wirePressedLook() {
    QList<TImage*> buttons;
    // Each category needs a button by now, since the loop below writes through the pointer without
    // a test.
    for (const Category& c : Categories())
        buttons.append(buttonOf(c));
    buttons +=
        {ImgBtAlmb,    ImgBtPagUp,   ImgBtMovUp,      ImgBtMovDn,     ImgBtPagDn,    ImgBtNarrowL,
         ImgBtNarrowR, ImgBtNarrowU, ImgBtNarrowD,    ImgBtZoomOutQ,  ImgBtZoomOut,  ImgBtZoomIn,
         ImgBtZoomInQ, ImgBtOver,    ImgBtEye,        ImgBtSavePhoto, ImgBtPreview,  ImgBtOpenPhoto,
         ImgRename,    ImgAbout,     ImgBtF,          ImgBtS,         ImgBtB,        ImgIco,
         ImgBtUndo,    ImgBtRedo,    ImgBtPrintSheet, ImgBtCamera,    ImgBtKeepLook, ImgBtCompare,
         ImgBtHistory};
    for (TImage* b : buttons) {
        // The button pointer is captured by value, because the loop variable is gone by the time
        // the button is pressed.
        b->OnMouseDown = [this, b](Qt::MouseButton, QPoint) { PressButton(b); };
        b->OnMouseUp = [this, b](Qt::MouseButton, QPoint) { ReleaseButton(b); };
    }
}

void TFrmTavix::wireStrip() {
    // The lambda keeps a reference to the table entry, not a copy, so the table must stay in place
    // as long as the window lives. CategoryClick also receives the real entry, which IndexOf
    // needs.
    for (const Category& c : Categories())
        buttonOf(c)->OnClick = [this, &c] { CategoryClick(c); };
    // The hidden tray icon's place pages the hair styles.
    ImgIco->OnClick = [this] { CategoryClick(CategoryByPrefix("HS")); };
    ImgBtAlmb->OnClick = [this] { ImgBtAlmbClick(); };
    ImgBtPagUp->OnClick = [this] { ImgBtPagUpClick(); };
    ImgBtMovUp->OnClick = [this] { ImgBtMovUpClick(); };
    ImgBtMovDn->OnClick = [this] { ImgBtMovDnClick(); };
    ImgBtPagDn->OnClick = [this] { ImgBtPagDnClick(); };
    ImgBtChgBg->OnClick = [this] { ImgBtChgBgClick(); };
    ImgBtHistory->OnClick = [this] { ImgBtHistoryClick(); };
    for (std::size_t i = 0; i < ImgScobox.size(); ++i) {
        const int slot = static_cast<int>(i);
        // While the history is shown a slot holds a saved look: a click opens it, a right
        // click offers to delete it.
        ImgScobox[i]->OnClick = [this, i, slot] {
            // The mode is asked at the moment of the click, so switching between the history and
            // the items needs no rewiring.
            if (HistoryShown())
                OpenHistoryLook(slot);
            else
                ImgScoboxClick(ImgScobox[i], SlotItemImage[i].get());
        };
        ImgScobox[i]->OnMouseUp = [this, slot](Qt::MouseButton button, QPoint pos) {
            // The position is relative to the slot. A release outside its rectangle is ignored, so
            // a user can still back out by moving the pointer off the slot before letting go.
            if (button == Qt::RightButton && HistoryShown() &&
                ImgScobox[static_cast<std::size_t>(slot)]->rect().contains(pos))
                DeleteHistoryLook(slot);
        };
    }
}

void TFrmTavix::wireLayers() {
    // Handlers connected to Qt signals are wrapped in Guarded, while callbacks of the image
    // controls are assigned directly. A new connection should follow the same pattern.
    for (const Category& c : Categories())
        connect(menuItemOf(c), &QAction::triggered, this,
                Guarded([this, &c] { MItemCategoryClick(c); }));
    ImgBtSelLayer->OnClick = [this] { ImgBtSelLayerClick(); };
    connect(MItemPhoto, &QAction::triggered, this, Guarded([this] { MItemPhotoClick(); }));
    ImgBtEye->OnClick = [this] { ImgBtEyeClick(); };
}

void TFrmTavix::wireEditing() {
    // Only OnClick is set for these buttons, so the pressed look from wirePressedLook stays in
    // force.
    ImgBtNarrowR->OnClick = [this] { ImgBtNarrowRClick(); };
    ImgBtNarrowL->OnClick = [this] { ImgBtNarrowLClick(); };
    ImgBtNarrowU->OnClick = [this] { ImgBtNarrowUClick(); };
    ImgBtNarrowD->OnClick = [this] { ImgBtNarrowDClick(); };
    ImgBtZoomOutQ->OnClick = [this] { ImgBtZoomOutQClick(); };
    ImgBtZoomOut->OnClick = [this] { ImgBtZoomOutClick(); };
    ImgBtZoomIn->OnClick = [this] { ImgBtZoomInClick(); };
    ImgBtZoomInQ->OnClick = [this] { ImgBtZoomInQClick(); };
    ImgBtOver->OnClick = [this] { ImgBtOverClick(); };
}

void TFrmTavix::wireRotation() {
    // The rotate button takes all four events itself, and the arrows take press and release. That
    // is why wirePressedLook leaves them out: two handlers for the same event cannot coexist.
    ImgBtTurn->OnMouseMove = [this](QPoint p) { ImgBtTurnMouseMove(p); };
    ImgBtTurn->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { ImgBtTurnMouseDown(b, p); };
    ImgBtTurn->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { ImgBtTurnMouseUp(b, p); };
    ImgBtTurn->OnClick = [this] { ImgBtTurnClick(); };
    ImgAngUp->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { ImgAngUpMouseDown(b, p); };
    ImgAngUp->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { ImgAngUpMouseUp(b, p); };
    ImgAngDown->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { ImgAngDownMouseDown(b, p); };
    ImgAngDown->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { ImgAngDownMouseUp(b, p); };
    connect(TimerSetAngle, &QTimer::timeout, this, Guarded([this] { TimerSetAngleTimer(); }));
}

// Saving, the sheet and the camera, and the album's controls.
void TFrmTavix::wireSaving() {
    ImgBtSavePhoto->OnClick = [this] { ImgBtSavePhotoClick(); };
    ImgBtPreview->OnClick = [this] { ImgBtPreviewClick(); };
    ImgBtPrintSheet->OnClick = [this] { ImgBtPrintSheetClick(); };
    ImgBtCamera->OnClick = [this] { ImgBtCameraClick(); };
    ImgBtKeepLook->OnClick = [this] { ImgBtKeepLookClick(); };
    ImgBtCompare->OnClick = [this] { ImgBtCompareClick(); };
    // Connected only now, after the controls have received their starting values, so building the
    // window does not count as a change by the user.
    connect(TrackSizeN, &QSlider::valueChanged, this, Guarded([this] { TrackSizeNChange(); }));
    connect(EdMembName, &QLineEdit::textChanged, this, Guarded([this] { EdMembNameChange(); }));
    // From here on eventFilter sees the name box's key presses and tooltip changes before the box
    // does.
    EdMembName->installEventFilter(this);
    ImgRename->OnClick = [this] { ImgRenameClick(); };
    ImgBtOpenPhoto->OnClick = [this] { ImgBtOpenPhotoClick(); };
}

void TFrmTavix::wireChrome() {
    ImgSysCls->OnMouseDown = [this](Qt::MouseButton b, QPoint p) { ImgSysClsMouseDown(b, p); };
    ImgSysCls->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { ImgSysClsMouseUp(b, p); };
    connect(PopMini1, &QAction::triggered, this, Guarded([this] { PopMini1Click(); }));
    connect(PopMini3, &QAction::triggered, this, Guarded([this] { PopMini3Click(); }));
    connect(PopMini2, &QAction::triggered, this, Guarded([this] { PopMini2Click(); }));
    // The button shares its handler with the menu entry PopMini3, so a change to that handler
    // affects both.
    ImgAbout->OnClick = [this] { PopMini3Click(); };
    ImgBtClose->OnClick = [this] { ImgBtCloseClick(); };
    ImgURL->OnClick = [this] { ImgURLClick(); };
    ImgURL->OnMouseMove = [this](QPoint p) { ImgURLMouseMove(p); };
    ImgAD->OnClick = [this] { ImgADClick(); };
    ImgAD->OnMouseMove = [this](QPoint p) { ImgADMouseMove(p); };
    ImgBtSelLayer2->OnClick = [this] { ImgBtSelLayer2Click(); };
    ImgBtSelLayer2->OnMouseMove = [this](QPoint p) { ImgBtSelLayer2MouseMove(p); };
}

const TFrmTavix::CategoryControls& TFrmTavix::controlsOf(const Category& c) const {
    // The other lookups go through here. The at() call throws std::out_of_range for an index
    // beyond the table instead of reading past the vector, though a copied Category can still
    // yield a wrong index.
    return categoryControls_.at(IndexOf(c));
}

TImage* TFrmTavix::buttonOf(const Category& c) const {
    return controlsOf(c).button;
}

const StageLayer* TFrmTavix::layerOf(const Category& c) const {
    return controlsOf(c).layer;
}

QAction* TFrmTavix::menuItemOf(const Category& c) const {
    return controlsOf(c).menuItem;
}

const StageLayer* TFrmTavix::twinOf(const Category& c) const {
    // Null for a category without a twin, because the entry starts empty and makeStage fills it
    // only when the composition has a Twin layer. Callers have to test the result.
    return controlsOf(c).twin;
}

const Category* TFrmTavix::categoryOf(const StageLayer* layer) const {
    // Compares main layers only, so the photo, the logo and also a twin give null. To get from a
    // twin back to its category, another search would be needed.
    for (const Category& c : Categories())
        if (layerOf(c) == layer)
            return &c;
    return nullptr;
}

const StageLayer* TFrmTavix::twinOf(const StageLayer* layer) const {
    const Category* c = categoryOf(layer);
    // Null has two meanings here: the layer is not a category's main layer, or its category has no
    // twin.
    return c != nullptr ? twinOf(*c) : nullptr;
}

QList<const StageLayer*> TFrmTavix::stageLayers() const {
    // The result runs from bottom to top, like stageLayers_. The pointers are borrowed and end
    // with the layers they point at.
    QList<const StageLayer*> layers;
    for (const std::unique_ptr<StageLayer>& l : stageLayers_)
        layers.append(l.get());
    return layers;
}

const StageLayer* TFrmTavix::layerNamed(const QString& name) const {
    // The match is exact and case-sensitive, against the names given in makeStage; an unknown name
    // gives null.
    for (const std::unique_ptr<StageLayer>& l : stageLayers_)
        if (l->objectName() == name)
            return l.get();
    return nullptr;
}

SlotPage TFrmTavix::currentPage() const {
    SlotPage page;
    // The snapshot holds what the slot displays and, separately, the item picture behind it. Where
    // a slot has no item image, the item fields keep their defaults, but the origin is copied in
    // either case.
    for (std::size_t i = 0; i < page.slot.size(); ++i) {
        Slot& s = page.slot[i];
        s.picture = ImgScobox[i]->Picture();
        s.hint = ImgScobox[i]->Hint();
        if (TImage* item = SlotItemImage[i].get()) {
            s.itemPicture = item->Picture();
            s.itemHint = item->Hint();
            s.itemSource = item->sourceFile();
        }
        s.origin = SlotItemOrigin[i];
    }
    return page;
}

void TFrmTavix::showPage(const SlotPage& page) {
    // The counterpart of currentPage: a field added to Slot must be handled in both, or it is lost
    // when a page is put back. Item fields are written only where an item image exists, as this
    // method does not create one.
    for (std::size_t i = 0; i < page.slot.size(); ++i) {
        const Slot& s = page.slot[i];
        ImgScobox[i]->setPicture(s.picture);
        ImgScobox[i]->setHint(s.hint);
        if (TImage* item = SlotItemImage[i].get()) {
            item->setPicture(s.itemPicture);
            item->setHint(s.itemHint);
            item->setSourceFile(s.itemSource);
        }
        SlotItemOrigin[i] = s.origin;
    }
}

void TFrmTavix::showEvent(QShowEvent* e) {
    // FormShow runs each time the window is shown, and before the base class handles the event.
    RunHandler([this] { FormShow(); });
    QWidget::showEvent(e);
    // Centring happens on the first showing only, so a window the user has moved keeps its place
    // when it is hidden and shown again.
    if (!centred_) {
        centred_ = true;
        centreOnScreen();
    }
}

void TFrmTavix::centreOnScreen() {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the window simply stays where it is.
    if (screen == nullptr)
        return;
    const QRect avail = screen->availableGeometry();
    // The left and top of the available area are added because it need not begin at 0,0. With 1920
    // x 1040 free at the origin, the window of 877 x 711 goes to (1920 - 877) / 2 = 521 and (1040
    // - 711) / 2 = 164.
    move(avail.left() + (avail.width() - width()) / 2,
         avail.top() + (avail.height() - height()) / 2);
}

bool TFrmTavix::eventFilter(QObject* watched, QEvent* event) {
    // A new tooltip on the name box serves as the signal that the customer may have changed. Code
    // that sets the tooltip therefore also triggers these two calls. The event is not consumed and
    // goes on to the base class.
    if (watched == EdMembName && event->type() == QEvent::ToolTipChange) {
        CustomerMaybeChanged();
        historyMayHaveChanged(false);
    }
    if (watched == EdMembName && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and the keypad's Enter both become 13, and any other key keeps its Qt code, so
        // Key_A arrives as 65.
        const int code =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ? 13 : key->key();
        RunHandler([this, code] { EdMembNameKeyDown(code); });
        // Returning false lets the box process the key as usual. Since the filter runs first,
        // EdMembNameKeyDown still sees the text as it was before this key.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavix
