/*
 * Fills a strip of slots with one page of saved looks, or blanks them. LoadHistoryPage walks the
 * slots and the file paths with one index, so a slot and its path stay a pair. It reads a look's
 * header and hands the thumbnail and date to SlotPicture, which paints what the slot shows.
 * MarkEmpty gives the white slot both for a place past the list's end and for a header that fails
 * to read, and the path is cleared along with it.
 */
#include "ui/HistoryPage.h"

#include "imaging/Pixels.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>

namespace tavix {

namespace {

// Drawn at twice the slot's size, so the caption stays sharp on a screen of scale 2.
constexpr int kScale = 2;
constexpr int kPictureWidth = kSlotWidth * kScale;
constexpr int kPictureHeight = kSlotHeight * kScale;
constexpr int kCaptionHeight = 23 * kScale;
const QColor kCaptionColour(0x1F, 0x5F, 0x66);

void MarkEmpty(Slot& slot) {
    slot = Slot{};
    slot.picture = MakeWhite(kSlotWidth, kSlotHeight);
    slot.hint = kNoImage;
    slot.itemHint = QStringLiteral("0");
}

// The thumbnail fitted above the caption, the date in two short lines under it.
QImage SlotPicture(const QImage& thumbnail, const QDateTime& date) {
    QImage picture = MakeWhite(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // At this scale the margin is 4 pixels at the left, right and top. The height ends the room 2
    // pixels above the caption band, so a thumbnail can't run into the date.
    const QRect room(2 * kScale, 2 * kScale, kPictureWidth - 4 * kScale,
                     kPictureHeight - kCaptionHeight - 3 * kScale);
    if (!thumbnail.isNull()) {
        // The scaled size touches the room on at least one axis; half of what is left over on the
        // other axis centres the thumbnail.
        const QSize fitted = thumbnail.size().scaled(room.size(), Qt::KeepAspectRatio);
        const QRect target(room.x() + (room.width() - fitted.width()) / 2,
                           room.y() + (room.height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
        p.drawImage(target, thumbnail);
    }
    QFont font = p.font();
    font.setPixelSize(10 * kScale);
    p.setFont(font);
    p.setPen(kCaptionColour);
    const QRect caption(0, kPictureHeight - kCaptionHeight, kPictureWidth, kCaptionHeight);
    QString text = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) +
                                        QLatin1Char('\n') + date.toString(QStringLiteral("HH:mm"))
                                  : LookDateText(date);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
    p.end();
    return picture;
}

} // namespace

QString LookDateText(const QDateTime& date) {
    if (!date.isValid())
        return QCoreApplication::translate("TFrmTavix", "日期不明");
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool LoadHistoryPage(SlotPage& page, std::array<QString, kSlotCount>& paths,
                     const std::vector<SavedLook>& looks, int start) {
    // Tested before anything is written, so a refused start leaves the page and paths as they
    // were. Ruling out values below 1 first also keeps the cast from turning a negative number
    // into a huge one.
    if (start < 1 || static_cast<std::size_t>(start) > looks.size())
        return false;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = page.slot[static_cast<std::size_t>(i)];
        QString& path = paths[static_cast<std::size_t>(i)];
        // Turns the 1-based start into a 0-based index: start 6 puts looks[5] in the first slot.
        const std::size_t at = static_cast<std::size_t>(start - 1 + i);
        if (at >= looks.size()) {
            MarkEmpty(slot);
            path.clear();
            continue;
        }
        const SavedLook& look = looks[at];
        LookHeader header;
        try {
            header = ReadLookHeader(look.path, LookThumbnail::Read);
        } catch (const Error&) {
            MarkEmpty(slot);
            path.clear();
            continue;
        }
        // Resetting the slot first keeps fields not set below from carrying over from the page
        // shown before.
        slot = Slot{};
        slot.picture = SlotPicture(header.thumbnail, header.date);
        slot.hint = LookDateText(header.date) + QLatin1Char('\n') +
                    QCoreApplication::translate("TFrmTavix", "单击打开，右键删除");
        slot.itemHint = QStringLiteral("0");
        path = look.path;
    }
    // Complete when the list reaches the last slot, even where a file went away meanwhile: the
    // pages after it can still be reached.
    return looks.size() >= static_cast<std::size_t>(start - 1 + kSlotCount);
}

void ClearHistoryPage(SlotPage& page, std::array<QString, kSlotCount>& paths) {
    for (Slot& slot : page.slot)
        MarkEmpty(slot);
    for (QString& path : paths)
        path.clear();
}

} // namespace tavix
