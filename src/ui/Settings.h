#pragma once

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
inline const QString kProductSlogan = QStringLiteral("Tavix 形象设计 — 先试戴，再选购");
inline const QString kAdBrand = QStringLiteral("Tavix 精品饰品");
inline const QString kAdSlogan = QStringLiteral("Tavix 精品饰品 — 每一件都为你而选");
inline QString AdHint() {
    return kAdSlogan + QStringLiteral("\r\n") + WebSiteUrl();
}
inline const QString kMakerName = QStringLiteral("Tavix 形象设计工作室");
inline const QString kMakerEmail = QStringLiteral("info@example.com");
inline const QString kMakerTelephone = QStringLiteral("电话：010-5555-0100");
// Four lines: the maker, the web address, the e-mail address and the telephone number.
inline QString ContactText() {
    const QString crlf = QStringLiteral("\r\n");
    return kMakerName + crlf + WebAddress() + crlf + kMakerEmail + crlf + kMakerTelephone;
}

} // namespace tavix::settings
