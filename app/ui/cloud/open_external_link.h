// Opens an address in the system's default external application (the browser for a web
// address, the mail program for "mailto:"), answering whether that worked. Every link of
// the program goes through here.
#pragma once

#include <QUrl>
#include <functional>

bool openExternalLink(const QUrl& address);

// Tests only: answers in place of the system; an empty function restores it.
void setExternalLinkOpenerForTesting(std::function<bool(const QUrl&)> opener);
