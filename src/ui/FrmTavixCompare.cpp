// Kept looks: the customer keeps up to four looks in a tray, compares them side by side in a
// window of their own, brings one back to the stage or drops it, and prints them on one sheet.
#include "doc/Render.h"
#include "forms/ErrorReport.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "ui/EditHistory.h"
#include "ui/FrmCompare.h"
#include "ui/FrmTavix.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace tavix {

KeptLook TFrmTavix::KeepCurrentLook() {
    KeptLook kept;
    kept.composition = CaptureComposition();
    kept.picture = RenderComposite(kept.composition, 2);
    kept.items = SheetItemsOf(kept.composition);
    return kept;
}

void TFrmTavix::ImgBtKeepLookClick() {
    if (!SaveGateOpen())
        return;
    KeptLook kept = KeepCurrentLook();
    if (Tray.full()) {
        QStringList choices;
        QList<QImage> pictures;
        for (int i = 0; i < Tray.size(); ++i) {
            choices << QCoreApplication::translate("TFrmTavix", "替换造型 %1").arg(i + 1);
            pictures << Tray.at(i).picture.scaled(96, 96, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
        }
        const int replaced = platform().chooseOne(
            this, QCoreApplication::translate("TFrmTavix", "已保留四个造型。这个造型替换哪一个？"),
            choices, pictures);
        if (replaced < 0)
            return;
        Tray.replace(replaced, std::move(kept));
    } else {
        Tray.keep(std::move(kept));
    }
    if (trayMember_.isEmpty())
        trayMember_ = EdMembName->text();
    ShowTrayInCompare();
}

void TFrmTavix::ImgBtCompareClick() {
    if (FrmCompare == nullptr) {
        FrmCompare = new TFrmCompare(this);
        FrmCompare->OnChoose = [this](int i) { RunHandler([this, i] { BringBackKeptLook(i); }); };
        FrmCompare->OnDrop = [this](int i) { RunHandler([this, i] { DropKeptLook(i); }); };
    }
    FrmCompare->setLooks(Tray.looks());
    FrmCompare->show();
    FrmCompare->raise();
    FrmCompare->activateWindow();
}

void TFrmTavix::BringBackKeptLook(int index) {
    if (index < 0 || index >= Tray.size())
        return;
    // Copied first: the tray may change while the stage follows.
    const Composition kept = Tray.at(index).composition;
    History->Record([&] { liveComposition().assign(kept); });
}

void TFrmTavix::DropKeptLook(int index) {
    Tray.drop(index);
    if (Tray.empty())
        trayMember_.clear();
    ShowTrayInCompare();
}

void TFrmTavix::CustomerMaybeChanged() {
    if (Tray.empty() || EdMembName->text().compare(trayMember_, Qt::CaseInsensitive) == 0)
        return;
    Tray.clear();
    trayMember_.clear();
    ShowTrayInCompare();
}

void TFrmTavix::ShowTrayInCompare() {
    if (FrmCompare != nullptr)
        FrmCompare->setLooks(Tray.looks());
}

} // namespace tavix
