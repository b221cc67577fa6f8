#pragma once

#include "forms/Camera.h"
#include "forms/Platform.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace tavix {

// A scripted camera: its devices, what starting and capturing do, and a way to unplug it.
class FakeCamera : public Camera {
public:
    QList<CameraDevice> deviceList;
    bool failStart = false;    // start() reports the device busy
    bool failCapture = false;  // capture() reports a failed shot
    bool answerCapture = true; // false: capture() never answers
    QImage frame;              // the live picture start() and every capture show
    QByteArray startedId;
    int captureCount = 0;
    bool running = false;

    QList<CameraDevice> devices() const override { return deviceList; }
    void start(const QByteArray& id) override {
        startedId = id;
        if (failStart) {
            emit failed(Failure::Busy, QStringLiteral("busy"));
            return;
        }
        running = true;
        emit frameChanged(frame);
    }
    void stop() override { running = false; }
    void capture() override {
        ++captureCount;
        if (failCapture)
            emit failed(Failure::CaptureFailed, QStringLiteral("no shot"));
        else if (answerCapture)
            emit captured(frame);
    }
    // The device goes away while in use.
    void unplug() {
        running = false;
        deviceList.clear();
        emit failed(Failure::Lost, QString());
        emit devicesChanged();
    }
};

// The test double of the platform: scripted answers, recorded calls.
class FakePlatform : public Platform {
public:
    QPoint cursor;
    QStringList errors;
    QStringList messages;
    QStringList questions;
    bool answerYes = false;
    QList<QUrl> openedUrls;
    QString nextOpenFileName;
    int openDialogCount = 0;
    bool trayIsAvailable = true;
    bool trayIsShown = false;
    QString trayTip;
    QIcon trayIcon;
    QMenu* trayMenu = nullptr;
    std::function<void(TrayClick)> trayClick;

    QPoint cursorPos() const override { return cursor; }
    void showError(QWidget*, const QString& message) override { errors << message; }
    void showMessage(QWidget*, const QString& message) override { messages << message; }
    bool askYesNo(QWidget*, const QString& question) override {
        questions << question;
        return answerYes;
    }
    // chooseOne: the questions asked with their choices, and the answer given (-1: Cancel).
    QList<QStringList> choices;
    int chosen = -1;
    int chooseOne(QWidget*, const QString& question, const QStringList& offered,
                  const QList<QImage>&) override {
        questions << question;
        choices << offered;
        return chosen;
    }
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return true;
    }
    QString openPictureFileName(QWidget*) override {
        ++openDialogCount;
        return nextOpenFileName;
    }
    bool trayAvailable() const override { return trayIsAvailable; }
    void trayShow(const QIcon& icon, const QString& tip, QMenu* menu,
                  std::function<void(TrayClick)> onClick) override {
        trayIsShown = true;
        trayIcon = icon;
        trayTip = tip;
        trayMenu = menu;
        trayClick = std::move(onClick);
    }
    void trayHide() override { trayIsShown = false; }
    bool trayVisible() const override { return trayIsShown; }

    SheetOutput sheetOutput = SheetOutput::Cancel;
    int sheetChoiceCount = 0;
    bool printAccepted = true;
    QByteArray printedPdf; // what "printing" drew, as a PDF
    SheetOutput chooseSheetOutput(QWidget*) override {
        ++sheetChoiceCount;
        return sheetOutput;
    }
    bool printPages(QWidget*, const std::function<void(QPagedPaintDevice&)>& paint) override {
        if (!printAccepted)
            return false;
        // A printer with margins, as a real one keeps: the sheet must still land on the page.
        QBuffer buffer(&printedPdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter));
        paint(writer);
        return true;
    }

    // The camera handed out next; its settings can be made before the program asks for it.
    std::unique_ptr<FakeCamera> nextCamera = std::make_unique<FakeCamera>();
    QPointer<FakeCamera> camera; // the one handed out last, while it lives
    std::unique_ptr<Camera> createCamera() override {
        std::unique_ptr<FakeCamera> given =
            nextCamera ? std::move(nextCamera) : std::make_unique<FakeCamera>();
        camera = given.get();
        return given;
    }
};

} // namespace tavix
