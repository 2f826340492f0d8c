// The persona tab's two cloud operations and what it reads from their answers; the only
// place the about page talks to the cloud client.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

// The account's persona state: the ids of its unlocked frames (every item as text, numbers
// too) and the worn frame ("" for none).
struct PersonaState {
  QStringList frames;
  QString wear;
};

// The answer to wearing a frame (or taking it off with ""): on success the frame the
// service now reports worn, none when its answer said nothing; on failure the service's
// own error text when a conflict answer carried one.
struct WearAnswer {
  bool ok = false;
  std::optional<QString> wear;
  std::optional<QString> error;
};

// None when the request failed in any way.
QCoro::Task<std::optional<PersonaState>> fetchPersona(std::string token);
QCoro::Task<WearAnswer> sendWearFrame(std::string token, std::string frame);

// Puts a sender of its own in place of the service for the wear request (tests); an empty
// one restores the service.
using WearFrameSender =
    std::function<QCoro::Task<WearAnswer>(std::string token, std::string frame)>;
void setWearFrameSenderForTesting(WearFrameSender sender);
