// The desktop side of the platform seam: message boxes, the open dialog, links and the tray.
#include "forms/Platform.h"

#include "forms/Camera.h"
#include "forms/ErrorReport.h"
#include "forms/QtCamera.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <memory>

namespace tavix {

namespace {

// Puts modal dialogs, the tray icon, printing and the choice of camera behind one Platform object,
// which platform() builds on first use and ScopedPlatform swaps out for a while. Each dialog call
// runs exec(), so it blocks in a nested event loop and returns with the user's answer. The tray
// icon and its click handler outlive a call and are reused by the next trayShow(). The camera file
// path is kept in a static that UseCameraFile() writes and createCamera() reads, so a change
// affects cameras created afterwards, not those already handed out.
constexpr int kPreviewSize = 200;

// The picture under the cursor of the open dialog, scaled to fit the preview pane; decoding at
// the reduced size keeps large photos quick.
void ShowPreview(QLabel* preview, const QString& path) {
    // Only a regular file is opened: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile()) {
        preview->clear();
        return;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size comes from the header, before any rotation the file asks for. A 4000 x 3000 photo
    // is decoded at 200 x 150; if it is then turned upright it becomes 150 x 200, which still fits
    // because the limit is square. When the format can't tell its size, the picture is decoded in
    // full and fitted below.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > kPreviewSize || full.height() > kPreviewSize))
        reader.setScaledSize(full.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        preview->clear();
        return;
    }
    // The label's frame can leave less room than kPreviewSize, so a picture already reduced while
    // decoding may be scaled once more. Smaller pictures keep their own size.
    const QSize room = preview->contentsRect().size();
    preview->setPixmap(
        QPixmap::fromImage(picture.width() > room.width() || picture.height() > room.height()
                               ? picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : picture));
}

class DesktopPlatform final : public Platform {
public:
    QPoint cursorPos() const override { return QCursor::pos(); }

    void showError(QWidget* parent, const QString& message) override {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tavix"), message, QMessageBox::Ok,
                        parent);
        box.exec();
    }

    void showMessage(QWidget* parent, const QString& message) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tavix"), message, QMessageBox::Ok,
                        parent);
        box.exec();
    }

    bool askYesNo(QWidget* parent, const QString& question) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tavix"), question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::Yes);
        // Closing the box by its title bar counts as the escape button too, so it also answers No.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    // The chosen button is found by its place in a list that runs parallel to `choices`: with
    // three choices, clicking the second gives 1. Cancel is not put in that list, so indexOf()
    // yields the promised -1 for it. `pictures` may be shorter than `choices` or hold null images;
    // those buttons show text only.
    int chooseOne(QWidget* parent, const QString& question, const QStringList& choices,
                  const QList<QImage>& pictures) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tavix"), question, QMessageBox::Cancel,
                        parent);
        QList<QAbstractButton*> buttons;
        for (qsizetype i = 0; i < choices.size(); ++i) {
            QPushButton* b = box.addButton(choices[i], QMessageBox::AcceptRole);
            if (i < pictures.size() && !pictures[i].isNull()) {
                b->setIcon(QIcon(QPixmap::fromImage(pictures[i])));
                b->setIconSize(QSize(48, 48));
            }
            buttons.append(b);
        }
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    }

    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

    QString openPictureFileName(QWidget* parent) override {
        // Qt's own dialog, so the preview pane can be added beside the file list.
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilters({QStringLiteral("Pictures and looks (*.jpg *.jpeg *.bmp *.look)"),
                               QStringLiteral("JPEG (*.jpg *.jpeg)"),
                               QStringLiteral("Bitmaps (*.bmp)"),
                               QStringLiteral("Looks (*.look)")});
        // The dialog owns the label, so it goes when the dialog does. It is placed in a new column
        // past the last one: in a grid of 4 rows and 3 columns that is column 3, spanning rows 1
        // to 3. If the layout is not a grid, the pane is hidden and the dialog works without it.
        auto* preview = new QLabel(&dialog);
        preview->setObjectName(QStringLiteral("PicturePreview"));
        preview->setFixedSize(kPreviewSize, kPreviewSize);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        // Beside the file list, from its row down to the buttons.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
        else
            preview->hide();
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                         [preview](const QString& path) { ShowPreview(preview, path); });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    bool trayAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    // The icon and its connection are made once; the connection looks up onClick_ at the moment of
    // the click, so calling this again replaces the handler without a click being reported twice.
    // The icon does not take ownership of `menu`, which must outlive its use here. Activations
    // other than Trigger and Context, such as a double click, are ignored.
    void trayShow(const QIcon& icon, const QString& tip, QMenu* menu,
                  std::function<void(TrayClick)> onClick) override {
        if (!tray_) {
            tray_ = std::make_unique<QSystemTrayIcon>();
            QObject::connect(tray_.get(), &QSystemTrayIcon::activated,
                             [this](QSystemTrayIcon::ActivationReason reason) {
                                 if (!onClick_)
                                     return;
                                 if (reason == QSystemTrayIcon::Trigger)
                                     RunHandler(onClick_, TrayClick::Left);
                                 else if (reason == QSystemTrayIcon::Context)
                                     RunHandler(onClick_, TrayClick::Right);
                             });
        }
        onClick_ = std::move(onClick);
        tray_->setIcon(icon);
        tray_->setToolTip(tip);
        tray_->setContextMenu(menu);
        tray_->show();
    }

    // Hiding keeps the icon object and the handler, so a later trayShow() reuses them.
    void trayHide() override {
        if (tray_)
            tray_->hide();
    }

    bool trayVisible() const override { return tray_ && tray_->isVisible(); }

    // The buttons are custom ones, so the answer is read from clickedButton() and not from
    // exec()'s result. The cancel button is the only one with RejectRole, which makes it the
    // button for Esc and for closing the box.
    SheetOutput chooseSheetOutput(QWidget* parent) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tavix"),
                        QCoreApplication::translate("Platform", "试戴单要打印，还是存为 PDF？"),
                        QMessageBox::NoButton, parent);
        QPushButton* print = box.addButton(QCoreApplication::translate("Platform", "打印…"),
                                           QMessageBox::AcceptRole);
        QPushButton* pdf = box.addButton(QCoreApplication::translate("Platform", "存为 PDF"),
                                         QMessageBox::AcceptRole);
        box.addButton(QCoreApplication::translate("Platform", "取消"), QMessageBox::RejectRole);
        box.setDefaultButton(pdf);
        box.exec();
        if (box.clickedButton() == print)
            return SheetOutput::Print;
        if (box.clickedButton() == pdf)
            return SheetOutput::Pdf;
        return SheetOutput::Cancel;
    }

    bool printPages(QWidget* parent,
                    const std::function<void(QPagedPaintDevice&)>& paint) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        // Coordinates start at the paper's corner instead of inside the printer's margins, so
        // `paint` has to leave its own margins.
        printer.setFullPage(true);
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Runs after the dialog because the user's choices there can change the printer's
        // settings, page size included. `paint` finishes before this returns, and true means the
        // dialog was accepted and `paint` ran.
        paint(printer);
        return true;
    }

    std::unique_ptr<Camera> createCamera() override {
        return cameraFile().isEmpty() ? MakeQtCamera() : MakeFileCamera(cameraFile());
    }

    // Static, so UseCameraFile() can set the path before a DesktopPlatform exists or while another
    // platform is installed.
    static QString& cameraFile() {
        static QString path;
        return path;
    }

private:
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::function<void(TrayClick)> onClick_;
};

// Not owned. Null until the first call of platform().
Platform* g_platform = nullptr;

} // namespace

Platform& platform() {
    if (g_platform == nullptr) {
        static DesktopPlatform desktop;
        g_platform = &desktop;
    }
    return *g_platform;
}

void UseCameraFile(const QString& path) {
    DesktopPlatform::cameraFile() = path;
}

// Going through platform() creates the desktop platform if none is in use yet, so previous_ is
// never null. `replacement` must outlive the guard. Guards may nest but have to die in reverse
// order: if an outer one went first, the inner one would put the outer replacement back.
ScopedPlatform::ScopedPlatform(Platform& replacement) : previous_(&platform()) {
    g_platform = &replacement;
}

ScopedPlatform::~ScopedPlatform() {
    g_platform = previous_;
}

} // namespace tavix
