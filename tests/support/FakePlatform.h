#pragma once

#include "forms/Platform.h"

#include <QStringList>
#include <QUrl>

namespace tavix {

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
};

} // namespace tavix
