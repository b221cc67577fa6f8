/*
 * Shows kept looks in a grid, each with its picture and item list, and reports which one the user
 * chooses or drops. Painting, button placement and hit testing all derive their rectangles from
 * the same cell arithmetic, so what is drawn and what reacts to a click stay aligned at any window
 * size. A choice or drop travels as a zero-based index from the view through the dialog's callback
 * to its owner. Nothing here removes a look by itself: the grid changes only when setLooks is
 * called with a new list.
 */
#include "ui/FrmCompare.h"

#include "ui/Fonts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavix {

namespace {

const QColor kCream(255, 251, 240);
const QColor kTeal(0x1F, 0x5F, 0x66);
const QColor kFrame(0xCD, 0xB5, 0x86);
const QColor kInk(0x22, 0x22, 0x22);

constexpr int kMargin = 12;
// Used both between columns and between rows.
constexpr int kGap = 12;
// Strip at the top of a cell that PictureBox leaves free; the caption is painted there and the
// drop button starts at its top right.
constexpr int kCaptionHeight = 22;
// The items' share of a cell's height below its picture.
constexpr double kItemsShare = 0.24;

QFont ViewFont(int pixels, bool bold = false) {
    QFont f = NamedFont(QStringLiteral("幼圆"), pixels);
    f.setBold(bold);
    return f;
}

// Joins kind, number and description with two spaces, skipping an empty number or description so
// no stray gap appears: number "12" and description "a\nb" give the kind followed by "  12  a".
QString ItemLine(const SheetItem& item) {
    QString line = item.kind;
    if (!item.number.isEmpty())
        line += QStringLiteral("  ") + item.number;
    // The first line of the description: the list stays one row per item.
    const QString first = item.description.section(u'\n', 0, 0);
    if (!first.isEmpty())
        line += QStringLiteral("  ") + first;
    return line;
}

} // namespace

TCompareView::TCompareView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CompareView"));
    setMinimumSize(480, 360);
}

// One look fills the area, two stand side by side, three or four use two rows of two, filled row
// by row. For 900 x 720 and three looks a cell is (900 - 24 - 12) / 2 = 432 wide and (720 - 24 -
// 12) / 2 = 342 high, and the third starts at x 12, y 12 + 354 = 366. The lower bound of 1 keeps a
// cell from collapsing in a tiny widget.
QList<QRect> TCompareView::Cells(QSize size, int count) {
    QList<QRect> cells;
    if (count <= 0)
        return cells;
    const int columns = count == 1 ? 1 : 2;
    const int rows = count <= 2 ? 1 : 2;
    const int w = std::max(1, (size.width() - 2 * kMargin - (columns - 1) * kGap) / columns);
    const int h = std::max(1, (size.height() - 2 * kMargin - (rows - 1) * kGap) / rows);
    for (int i = 0; i < count; ++i)
        cells.append(QRect(kMargin + (i % columns) * (w + kGap),
                           kMargin + (i / columns) * (h + kGap), w, h));
    return cells;
}

// A cell 342 high gives int(82.08) = 82 to the items and 342 - 22 - 82 = 238 to the picture.
QRect TCompareView::PictureBox(const QRect& cell) {
    const int itemsHeight = static_cast<int>(cell.height() * kItemsShare);
    return {cell.x(), cell.y() + kCaptionHeight, cell.width(),
            std::max(1, cell.height() - kCaptionHeight - itemsHeight)};
}

QRect TCompareView::ItemsBox(const QRect& cell) {
    const QRect picture = PictureBox(cell);
    // QRect::bottom() is the last row inside the rectangle, so starting 5 below it leaves 4 free
    // rows, and the height makes the box end exactly on the cell's last row.
    return {cell.x(), picture.bottom() + 5, cell.width(), cell.bottom() - picture.bottom() - 4};
}

QRect TCompareView::pictureRect(int index) const {
    const QList<QRect> cells = Cells(size(), count());
    if (index < 0 || index >= cells.size())
        return {};
    // The inset keeps the picture off the frame line painted around the box.
    const QRect box = PictureBox(cells[index]).adjusted(2, 2, -2, -2);
    const QImage& picture = looks_[static_cast<std::size_t>(index)].picture;
    if (picture.isNull() || box.isEmpty())
        return box;
    const QSize fitted = picture.size().scaled(box.size(), Qt::KeepAspectRatio);
    return {box.x() + (box.width() - fitted.width()) / 2,
            box.y() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

void TCompareView::setLooks(const std::vector<KeptLook>& looks) {
    looks_.clear();
    // The scaled copy starts empty, so fittedPicture makes it anew for each new list.
    for (const KeptLook& look : looks)
        looks_.push_back({look.picture, look.items, {}});
    qDeleteAll(dropButtons_);
    dropButtons_.clear();
    for (int i = 0; i < count(); ++i) {
        auto* drop = new QPushButton(QCoreApplication::translate("TFrmCompare", "移除"), this);
        drop->setObjectName(QStringLiteral("BtDrop%1").arg(i + 1));
        drop->setAutoDefault(false);
        drop->setToolTip(QCoreApplication::translate("TFrmCompare", "从对比中移除这个造型"));
        // The captured index stays right because every call rebuilds all the buttons along with
        // the list.
        QObject::connect(drop, &QPushButton::clicked, this, [this, i] {
            if (OnDrop)
                OnDrop(i);
        });
        // A child created after its parent is already visible stays hidden until shown explicitly.
        drop->show();
        dropButtons_.append(drop);
    }
    placeButtons();
    update();
}

void TCompareView::placeButtons() {
    const QList<QRect> cells = Cells(size(), count());
    for (qsizetype i = 0; i < dropButtons_.size() && i < cells.size(); ++i) {
        QPushButton* drop = dropButtons_[i];
        drop->adjustSize();
        drop->move(cells[i].right() - drop->width() + 1, cells[i].top());
    }
}

// Keeps one scaled copy per look and remakes it only when the wanted size changes, so ordinary
// repaints skip the costly smooth scaling. The reference points into looks_ and must not be held
// across setLooks.
const QImage& TCompareView::fittedPicture(int index) {
    Shown& shown = looks_[static_cast<std::size_t>(index)];
    // Measured in device pixels to stay sharp on scaled displays: a 300 x 200 rectangle at ratio 2
    // needs a 600 x 400 image, which paintEvent draws back into the 300 x 200 rectangle.
    const QSize want = pictureRect(index).size() * devicePixelRatio();
    // pictureRect has already kept the proportions, so the scaling may ignore them.
    if (!shown.picture.isNull() && shown.fitted.size() != want && !want.isEmpty())
        shown.fitted = shown.picture.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return shown.fitted;
}

void TCompareView::resizeEvent(QResizeEvent*) {
    placeButtons();
}

void TCompareView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kCream);
    const QList<QRect> cells = Cells(size(), count());
    for (int i = 0; i < cells.size(); ++i) {
        const QRect& cell = cells[i];
        p.setPen(kTeal);
        p.setFont(ViewFont(15, true));
        p.drawText(QRect(cell.x(), cell.y(), cell.width(), kCaptionHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QCoreApplication::translate("TFrmCompare", "造型 %1").arg(i + 1));
        p.setPen(QPen(kFrame, 1));
        p.setBrush(Qt::white);
        // A one-pixel outline extends one pixel past the rectangle's width and height, hence the
        // reduction.
        p.drawRect(PictureBox(cell).adjusted(0, 0, -1, -1));
        const QImage& fitted = fittedPicture(i);
        if (!fitted.isNull())
            p.drawImage(pictureRect(i), fitted);
        const QRect items = ItemsBox(cell);
        p.setPen(kInk);
        p.setFont(ViewFont(13));
        const QFontMetrics metrics(p.font());
        const QList<SheetItem>& list = looks_[static_cast<std::size_t>(i)].items;
        int y = items.top();
        if (list.isEmpty())
            p.drawText(QRect(items.x(), y, items.width(), metrics.height()), Qt::AlignLeft,
                       QCoreApplication::translate("Sheet", "（未选饰品）"));
        for (qsizetype k = 0; k < list.size(); ++k) {
            // True when no further row fits below this one. With rows 16 high in a box of 78, the
            // fourth row (offset 48, 48 + 32 > 78) is the last: four items all show, while five
            // show three and then the ellipsis.
            const bool last = y + 2 * metrics.height() > items.bottom() + 1;
            const QString text =
                last && k + 1 < list.size() ? QStringLiteral("…") : ItemLine(list[k]);
            p.drawText(QRect(items.x(), y, items.width(), metrics.height()), Qt::AlignLeft,
                       metrics.elidedText(text, Qt::ElideRight, items.width()));
            if (last)
                break;
            y += metrics.height();
        }
    }
}

void TCompareView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const QList<QRect> cells = Cells(size(), count());
    // The whole framed box reacts, including the white bands beside a picture of other
    // proportions; caption and item list do not.
    for (int i = 0; i < cells.size(); ++i)
        if (PictureBox(cells[i]).contains(e->position().toPoint())) {
            if (OnChoose)
                OnChoose(i);
            return;
        }
}

TFrmCompare::TFrmCompare(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCompare"));
    setWindowTitle(QCoreApplication::translate("TFrmCompare", "对比造型"));
    // The main window stays usable beside it.
    setWindowModality(Qt::NonModal);
    View = new TCompareView(this);
    // The dialog's own callback is looked up at the time of the click, so the owner may set it
    // after construction.
    View->OnChoose = [this](int i) {
        if (OnChoose)
            OnChoose(i);
    };
    View->OnDrop = [this](int i) {
        if (OnDrop)
            OnDrop(i);
    };
    LabEmpty =
        new QLabel(QCoreApplication::translate(
                       "TFrmCompare", "还没有保留的造型。用“保留造型”按钮把当前造型放进对比。"),
                   this);
    LabEmpty->setObjectName(QStringLiteral("LabEmpty"));
    LabEmpty->setWordWrap(true);
    LabEmpty->setAlignment(Qt::AlignCenter);
    BtClose = new QPushButton(QCoreApplication::translate("TFrmCompare", "关闭"), this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    BtClose->setAutoDefault(false);
    connect(BtClose, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addWidget(LabEmpty, 1);
    layout->addLayout(buttons);
    resize(900, 720);
    // Starts in the empty state, with the hint showing in place of the grid.
    setLooks({});
}

void TFrmCompare::setLooks(const std::vector<KeptLook>& looks) {
    View->setLooks(looks);
    // Exactly one of the two is visible, and it takes all the stretch space of the layout.
    View->setVisible(!looks.empty());
    LabEmpty->setVisible(looks.empty());
}

void TFrmCompare::keyPressEvent(QKeyEvent* e) {
    // 1 to 4 bring the look of that number back to the stage.
    const int number = e->key() - Qt::Key_1;
    // Key 3 gives index 2, and a digit beyond the looks present falls through to QDialog, as do
    // Escape and digits that carry a modifier, which includes Qt's keypad flag.
    if (e->modifiers() == Qt::NoModifier && number >= 0 && number < View->count()) {
        if (OnChoose)
            OnChoose(number);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavix
