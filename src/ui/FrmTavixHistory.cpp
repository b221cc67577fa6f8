// The customer's history: their saved looks listed in the strip, opened with a click and
// deleted after a question.

#include "catalog/Paths.h"
#include "doc/LookFile.h"
#include "doc/LookHistory.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "ui/FrmTavix.h"
#include "ui/HistoryPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

namespace tavix {

QString TFrmTavix::MemberOnStage() const {
    const int photo = live_.photoIndex();
    if (photo < 0 || live_.layer(photo).shown.isNull())
        return {};
    return memberNameOf(live_);
}

void TFrmTavix::ImgBtHistoryClick() {
    historyShown_ = true;
    listHistory();
}

// Lists the customer's looks afresh and shows the first page, or a white strip with a note.
void TFrmTavix::listHistory() {
    historyMember_ = MemberOnStage();
    auto list = std::make_shared<HistoryList>();
    if (!historyMember_.isEmpty())
        list->looks =
            MemberLooks(ResolveAppPath(State.AppDir, QStringLiteral("\\Vorsel\\")), historyMember_);
    historyLooks_ = list;
    State.PageStart = 1;
    if (list->looks.empty()) {
        SlotPage page = currentPage();
        ClearHistoryPage(page, HistorySlotLook);
        showPage(page);
        LabHistoryNote->setText(
            historyMember_.isEmpty()
                ? QCoreApplication::translate("TFrmTavix", "舞台上还没有顾客的相片。")
                : QCoreApplication::translate("TFrmTavix", "%1 还没有保存过造型。")
                      .arg(historyMember_));
        LabHistoryNote->setGeometry(ImgScobox[0]->geometry());
        LabHistoryNote->show();
        LabHistoryNote->raise();
        return;
    }
    LabHistoryNote->hide();
    LoadHistoryPage(State.PageStart);
}

bool TFrmTavix::LoadHistoryPage(int start) {
    SlotPage page = currentPage();
    std::array<QString, kSlotCount> paths = HistorySlotLook;
    if (!historyLooks_)
        return false;
    const bool complete = tavix::LoadHistoryPage(page, paths, historyLooks_->looks, start);
    showPage(page);
    HistorySlotLook = paths;
    return complete;
}

void TFrmTavix::leaveHistory() {
    historyShown_ = false;
    historyMember_.clear();
    historyLooks_.reset();
    HistorySlotLook = {};
    LabHistoryNote->hide();
}

void TFrmTavix::historyMayHaveChanged(bool saved) {
    if (!historyShown_)
        return;
    if (saved || MemberOnStage().compare(historyMember_, Qt::CaseInsensitive) != 0)
        listHistory();
}

void TFrmTavix::OpenHistoryLook(int slot) {
    if (!historyShown_ || slot < 0 || slot >= kSlotCount)
        return;
    const QString path = HistorySlotLook[static_cast<std::size_t>(slot)];
    if (path.isEmpty())
        return;
    OpenLook(path);
}

void TFrmTavix::DeleteHistoryLook(int slot) {
    if (!historyShown_ || slot < 0 || slot >= kSlotCount)
        return;
    const QString path = HistorySlotLook[static_cast<std::size_t>(slot)];
    if (path.isEmpty())
        return;
    const QFileInfo look(path);
    QDateTime date;
    if (historyLooks_) {
        for (const SavedLook& l : historyLooks_->looks) {
            if (l.path == path)
                date = l.header.date;
        }
    }
    // The saved picture beside the look stays: it may have been printed or handed over, and a
    // save never takes its number again while it is there.
    const QString picture = look.completeBaseName() + QStringLiteral(".jpg");
    const int answer = platform().chooseOne(
        this,
        QCoreApplication::translate("TFrmTavix", "删除 %1 保存的造型 %2？保存的相片 %3 会保留。")
            .arg(LookDateText(date), look.fileName(), picture),
        {QCoreApplication::translate("TFrmTavix", "删除造型")},
        {ImgScobox[static_cast<std::size_t>(slot)]->Picture()});
    if (answer != 0)
        return;
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        platform().showMessage(this, QCoreApplication::translate("TFrmTavix", "无法删除造型 %1。")
                                         .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Listed again; the page stays where it was, or steps back when its looks are all gone.
    const int start = State.PageStart;
    listHistory();
    if (historyLooks_->looks.empty())
        return;
    const int last = static_cast<int>(historyLooks_->looks.size());
    const int kept = std::min(start, last);
    if (kept > 1) {
        LoadHistoryPage(kept);
        State.PageStart = kept;
    }
}

} // namespace tavix
