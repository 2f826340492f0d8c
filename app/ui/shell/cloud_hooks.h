// The cloud operations the shell calls: its bell, badges and account refresh (the account
// card opens the account dialogs of ShellArgs::dialogs). Each is a slot holding a
// placeholder until the root installs the real one at start-up
// (ui/app_root/cloud_shell_hooks.h), so the shell never includes the cloud screens. Tests
// install fakes the same way.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/lifetime.h"

class QWidget;
class OdrixStore;
class OdrixEngine;
struct AppConfig;

struct ShellCloudHooks {
  // GET the notifications with the token: the "unread" count of the answer as an integer (0
  // when the answer has none), or none when the call failed (the counter then stays).
  std::function<QCoro::Task<std::optional<int>>(QString token)> unreadNotifications;
  // GET the unread private messages: "unread" as above, none on failure.
  std::function<QCoro::Task<std::optional<int>>(QString token)> unreadMessages;
  // Copies the account's profile and worn frame from the service into the configuration;
  // true when anything the shell shows changed. Marks, never saves; nothing when the store
  // went or the login ended meanwhile.
  std::function<QCoro::Task<bool>(Guarded<OdrixStore> store)> syncAccountFromCloud;
  // The notifications panel over the window of context; completes when it closes.
  std::function<QCoro::Task<void>(QWidget* context, OdrixStore* store)> showNotifications;
};

// The hooks in use; every slot starts with its placeholder.
ShellCloudHooks& shellCloudHooks();
// The placeholders themselves (what a slot holds until the cloud code installs its own).
ShellCloudHooks placeholderCloudHooks();
