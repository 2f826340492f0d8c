// The one way screens open a web or mail address outside the application.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

// Whether the address may be handed to the system: an https address with a host, or a
// mailto: address with a recipient. Anything else (file:, javascript:, plain http, custom
// protocols, text that is not an address) is refused, so an address that came from
// outside cannot start a local program or open a local file.
bool isOpenableExternalLink(const QString& address);

// Hands an allowed address to the system's default application for its scheme and
// answers whether the system accepted it; a refused address answers false and never
// reaches the system. Shows nothing: each caller decides what false means.
QCoro::Task<bool> openExternalLink(QString address);

// Tests only: answers in place of the whole step (the check above included); an empty
// function restores the system.
void setExternalLinkOpenerForTesting(std::function<bool(const QUrl&)> opener);
