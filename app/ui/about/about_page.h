// The about page: two tabs, "关于我们" (what the program is, data and privacy, the policy,
// what it does not do, the contact address, the sponsor card and the version) and "个性"
// (the cloud account's persona items with the avatar-frame library). A flash line above
// either tab reports wearing or taking off a frame for 2.4 s. The page keeps only view
// state; which frames are unlocked and worn is the cloud service's, mirrored here.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/app_version.h"
#include "ui/about/frame_def.h"

class OdrixStore;
class QStackedWidget;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class FrameCard;
class SponsorCard;
class RoleLabel;
class TintBox;
template <typename T>
class SegmentedSelector;

class AboutPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kVersion = kAppVersion;
  static constexpr int kFlashMs = 2400;
  static constexpr int kFlashFadeMs = 160;

  AboutPage(OdrixStore* store, QWidget* parent = nullptr);
  ~AboutPage() override;

  // Redraws from the view state and the store's configuration.
  void refresh();

  // Opens addresses outside the application; every link goes through it. Tests replace it.
  std::function<QCoro::Task<bool>(QString)> opener;
  // Shows the full privacy policy over the window; tests replace it.
  std::function<QCoro::Task<void>(QWidget*)> policyOpener;

  // The flash line's clocks: its 2.4 s and its 160 ms growth, which tests run out
  // without waiting; nothing on screen shows a clock.
  const QTimer* flashTimer() const { return _flashTimer; }
  QVariantAnimation* flashAnimation() const { return _flashAnim; }

  // What a person sees and clicks.
  SegmentedSelector<int>* tabSelector() const { return _tabSelector; }
  QWidget* shownContent() const;
  QWidget* aboutTab() const { return _aboutTab; }
  // The parts built after the first frame are built at once when asked for before.
  QWidget* personaTab() const { return _complete()._personaTab; }
  QWidget* library() const { return _complete()._libraryView; }
  QWidget* libraryEntry() const { return _complete()._libraryEntry; }
  QWidget* flashLine() const { return _flashBox; }
  SponsorCard* sponsorCard() const { return _complete()._sponsor; }
  QList<FrameCard*> frameCards() const { return _complete()._frameCards; }

 signals:
  // A flash line was shown. Two in a row replace each other at once, so the line itself
  // shows only the last; this is what tells that the first one came.
  void flashShown(const QString& text);

 private:
  // Tests show a flash line without the cloud round trip that normally brings one.
  friend struct AboutPageProbe;

  QCoro::Task<void> _loadPersona();
  QCoro::Task<void> _toggleWear(FrameDef frame);
  void _flash(const QString& text);
  void _build();
  // What the first frame shows is built with the page: the about tab's head and the cards
  // down to the window's height; the rest of it and the other two views right after.
  void _buildRest();
  const AboutPage& _complete() const;
  QWidget* _about();
  // The tab's head (logo, name, version, tagline) and its cards, each card a block to build.
  void _aboutHead(QVBoxLayout* column);
  std::vector<std::function<QWidget*()>> _aboutCards(QVBoxLayout* column);
  QWidget* _policyCard(QWidget* parent);
  QWidget* _contact(QWidget* parent);
  QWidget* _persona();
  QWidget* _loginHint(QWidget* parent);
  QWidget* _library();
  QWidget* _groupTitle(const QString& text, QWidget* parent);
  QWidget* _comingBox(const QString& text, QWidget* parent);
  void _selectTab(int tab);
  void _setLibraryOpen(bool open);
  void _showFlash();
  void _link(const QString& address);
  QCoro::Task<void> _toggleWearSafely(FrameDef frame);
  QCoro::Task<void> _loadPersonaSafely();

  OdrixStore* _store;
  int _tab = 0;
  bool _libraryOpen = false;
  QStringList _unlocked;
  QString _wear;
  std::optional<QString> _flashText;
  QTimer* _flashTimer = nullptr;

  SegmentedSelector<int>* _tabSelector = nullptr;
  QWidget* _flashBox = nullptr;
  TintBox* _flashPill = nullptr;
  RoleLabel* _flashLabel = nullptr;
  QVariantAnimation* _flashAnim = nullptr;
  QStackedWidget* _stack = nullptr;
  QWidget* _aboutTab = nullptr;
  QWidget* _personaTab = nullptr;
  QWidget* _libraryView = nullptr;
  QWidget* _loginHintBox = nullptr;
  QWidget* _libraryEntry = nullptr;
  SponsorCard* _sponsor = nullptr;
  QList<FrameCard*> _frameCards;
  // The about tab's blocks not built yet, in order, each adding its widgets to the column.
  std::vector<std::function<QWidget*()>> _aboutRest;
  bool _restBuilt = false;
};
