// The "排行榜" page: the service's daily distance ranking for today or one of the six days
// before, on one of three boards ("all", "pc", "phone"), and the user's own place while the
// cloud is active. It works without an account (no token is sent, a banner says the user
// only browses) and carries the invitation to turn the cloud on.
//
// Its feed (data/leaderboard_feed.h) fetches, reads and keeps the answers for the page's
// life. An answer is applied only while its date and board are still the ones shown, so a
// late answer for an earlier choice never replaces the rows on screen.
//
//   auto* page = new LeaderboardPage(store, engine, parent);
//   page->refresh();   // a shell rebuild: re-reads the configuration, keeps the list
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/lifetime.h"
#include "data/cloud.h"
#include "data/leaderboard_feed.h"
#include "state/app_dialogs.h"

class OdrixStore;
class OdrixEngine;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class ElidedLabel;
class AppButton;
class RankList;
class RoundIconButton;
class RankListModel;
class OwnRankButton;
class ChoiceChip;
class LeaderboardHintCard;

class LeaderboardPage : public QWidget {
  Q_OBJECT
 public:
  using Fetch = LeaderboardFeed::Fetch;

  LeaderboardPage(OdrixStore* store, OdrixEngine* engine, QWidget* parent = nullptr);
  ~LeaderboardPage() override;

  // The account dialogs: "去开启" signs in through them first when needed.
  void setDialogs(Guarded<AppDialogs> dialogs) { _dialogs = dialogs; }

  // A rebuild: re-reads the configuration (banner, own row, own-rank line) and leaves the
  // list alone unless the own row moved.
  void refresh();

  // Where answers come from; CloudApi::leaderboard unless a benchmark or the screenshots
  // set another. An empty function restores it.
  static void setFetchOverride(Fetch fetch);

  // The board keys in chip order.
  static const std::vector<QString>& boardKeys();
  static QString boardLabel(const QString& key);

 protected:
  void showEvent(QShowEvent*) override;

 private:
  // Tests check the day labels; the benchmark fetches and moves between days directly.
  friend struct LeaderboardPageProbe;

  QCoro::Task<void> _fetch(bool force = false);
  std::string _dateFor(int offset) const;
  // "今日", "昨天", else "M月D日" of the date key asked for that offset, so the label always
  // names the day whose data is shown.
  QString _labelFor(int offset) const;
  void _shift(int delta);
  QCoro::Task<void> _enableCloud();
  QCoro::Task<void> _maybePromptCloud();
  void _openRow(int index);
  void _openOwn();

  enum class Body { loading, empty, list, error };
  static QString _subtitleFor(const QString& key);
  Body _body() const;
  QString _shownDayLabel() const;
  void _buildHeader(QWidget* main, QVBoxLayout* col);
  void _buildBanner(QWidget* main, QVBoxLayout* col);
  void _buildBody(QWidget* main, QVBoxLayout* col);
  void _buildOwnLine(QVBoxLayout* outer);
  void _selectBoard(const QString& key);
  std::string _shownKey() const;
  void _applyRows(std::vector<RankRow> rows, bool live, std::optional<OwnStanding> me);
  void _showState();  // header, body and own-rank line from the state
  void _showRows();   // the list itself; only when rows or the own row changed
  QString _ownId() const;
  void styleListScrollBar();

  // Guards: the page may outlive the store and the engine binding of a state that went.
  Guarded<OdrixStore> _store;
  Guarded<OdrixEngine> _engine;
  Guarded<AppDialogs> _dialogs;
  LeaderboardFeed _feed;

  int _dayOffset = 0;
  bool _loading = true;
  std::optional<QString> _error;
  int _status = 0;
  bool _live = false;
  std::vector<RankRow> _rows;
  QString _board = QStringLiteral("all");
  std::optional<OwnStanding> _me;
  bool _prompted = false;
  QString _shownOwnId;

  ElidedLabel* _subtitle = nullptr;
  RoundIconButton* _older = nullptr;
  RoundIconButton* _newer = nullptr;
  ElidedLabel* _dayLabel = nullptr;
  RoundIconButton* _refresh = nullptr;
  std::vector<std::pair<QString, ChoiceChip*>> _chips;
  QWidget* _banner = nullptr;
  AppButton* _enable = nullptr;
  QStackedLayout* _bodyStack = nullptr;
  QWidget* _loadingView = nullptr;
  LeaderboardHintCard* _emptyCard = nullptr;
  LeaderboardHintCard* _errorCard = nullptr;
  QWidget* _listCard = nullptr;
  RankList* _list = nullptr;
  RankListModel* _model = nullptr;
  QLabel* _bottomLabel = nullptr;
  OwnRankButton* _ownButton = nullptr;
};
