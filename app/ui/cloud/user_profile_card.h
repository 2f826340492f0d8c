// The card with one account's public profile, opened from the leaderboard and the friends
// page. It loads the profile without a token, so viewers without an account can use it too.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

// What the caller knows of the shown account and of the viewer.
struct UserProfileCardArgs {
  QString id;                    // public id of the shown account
  QString nickname;              // the name the caller shows
  QString bio;                   // the profile line the caller knows
  int av = 0;                    // the avatar version the caller knows
  QString myId;                  // the viewer's own cloud id, "" without one
  std::optional<QString> token;  // the viewer's login token, none without one
};

// Shows the card over the window of context; completes when it closes. No caller needs to
// wait for it.
QCoro::Task<void> showUserProfileCard(QPointer<QWidget> context, UserProfileCardArgs args);
