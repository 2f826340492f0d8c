// The root widget: shows the one top-level screen the state chooses (splash, fatal screen,
// consent page, onboarding or shell), keeps the theme in step with the state (animated
// over 200 ms), and shows the state's snack bars and dialogs over itself.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "state/nimbrel_app.h"
#include "theme/theme.h"
#include "ui/app_root/screens.h"
#include "ui/widgets/shell_args.h"

class SplashScreen;
class StatePresenter;
class ErrorScreen;
class QVBoxLayout;

class AppRoot : public QWidget {
  Q_OBJECT
 public:
  explicit AppRoot(NimbrelAppState& state, QWidget* parent = nullptr);
  ~AppRoot() override;

  // Shows what the state says now: a new screen when the choice changed, else the shown
  // one refreshed in place.
  void refresh();

  HomeScreen shownScreen() const { return kind_; }
  QWidget* currentScreen() const { return current_; }
  ThemeAnimator& themeAnimator() { return *animator_; }
  // What turns the state's snack bars, dialogs and update check into widgets over the root.
  StatePresenter& presenter() { return *presenter_; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void applyTheme();
  void replaceScreen(HomeScreen kind);
  // The start-up is ready but for the splash's floor: the shell is made now, hidden, so
  // that the floor's end only shows it.
  void prepareShell();

  NimbrelAppState& state_;
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> current_;
  HomeScreen kind_ = HomeScreen::splash;
  bool hasScreen_ = false;
  NavSection section_ = NavSection::overview;
  SplashScreen* splash_ = nullptr;
  ErrorScreen* error_ = nullptr;
  ShellScreen shell_{};
  ShellScreen preparedShell_{};
  NavSection preparedSection_ = NavSection::overview;
  bool preparedStale_ = false;
  ThemeAnimator* animator_ = nullptr;
  StatePresenter* presenter_ = nullptr;
  bool themed_ = false;
  AppBrightness themeBrightness_ = AppBrightness::light;
  bool themeMica_ = false;
  AppPalette themePalette_ = AppPalette::classic;
};

// What the shell is handed from the state: the borrowed store and engine, the theme inputs,
// the callbacks into the state and the page to open on.
ShellArgs shellArgsFor(NimbrelAppState& state);
