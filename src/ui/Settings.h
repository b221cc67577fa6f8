#pragma once

#include <QCoreApplication>
#include <QString>

namespace tavix::settings {

// The maker's addresses, slogans and contact text, kept in one place. The hosts are reserved
// example names until a shop brands its own build.
inline const QString kVersionText = QStringLiteral("Tavix v2.16");
inline const QString kForumHost = QStringLiteral("bbs.example.com");
inline const QString kWebSiteHost = QStringLiteral("www.example.com");
inline QString ForumUrl() {
    return QStringLiteral("http://") + kForumHost + QStringLiteral("/bbs/Forums.asp?ForumID=3");
}
inline QString WebSiteUrl() {
    return QStringLiteral("http://") + kWebSiteHost + QStringLiteral("/");
}
// The web address as printed on the windows.
inline QString WebAddress() {
    return kWebSiteHost;
}
// Shown texts, in the language the program runs in.
inline QString ProductSlogan() {
    return QCoreApplication::translate("Settings", "Tavix 形象设计 — 先试戴，再选购");
}
inline QString AdBrand() {
    return QCoreApplication::translate("Settings", "Tavix 精品饰品");
}
inline QString AdSlogan() {
    return QCoreApplication::translate("Settings", "Tavix 精品饰品 — 每一件都为你而选");
}
inline QString AdHint() {
    return AdSlogan() + QStringLiteral("\r\n") + WebSiteUrl();
}
inline QString MakerName() {
    return QCoreApplication::translate("Settings", "Tavix 形象设计工作室");
}
inline const QString kMakerEmail = QStringLiteral("info@example.com");
inline QString MakerTelephone() {
    return QCoreApplication::translate("Settings", "电话：010-5555-0100");
}
// Four lines: the maker, the web address, the e-mail address and the telephone number.
inline QString ContactText() {
    const QString crlf = QStringLiteral("\r\n");
    return MakerName() + crlf + WebAddress() + crlf + kMakerEmail + crlf + MakerTelephone();
}

} // namespace tavix::settings
