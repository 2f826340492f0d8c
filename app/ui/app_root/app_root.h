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

  HomeScreen shownScreen() const { return _kind; }
  QWidget* currentScreen() const { return _current; }
  ThemeAnimator& themeAnimator() { return *_animator; }
  // What turns the state's snack bars, dialogs and update check into widgets over the root.
  StatePresenter& presenter() { return *_presenter; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void applyTheme();
  void replaceScreen(HomeScreen kind);
  // The start-up is ready but for the splash's floor: the shell is made now, hidden, so
  // that the floor's end only shows it.
  void prepareShell();

  NimbrelAppState& _state;
  QVBoxLayout* _layout = nullptr;
  QPointer<QWidget> _current;
  HomeScreen _kind = HomeScreen::splash;
  bool _hasScreen = false;
  NavSection _section = NavSection::overview;
  SplashScreen* _splash = nullptr;
  ErrorScreen* _error = nullptr;
  ShellScreen _shell{};
  ShellScreen _preparedShell{};
  NavSection _preparedSection = NavSection::overview;
  bool _preparedStale = false;
  ThemeAnimator* _animator = nullptr;
  StatePresenter* _presenter = nullptr;
  bool _themed = false;
  AppBrightness _themeBrightness = AppBrightness::light;
  bool _themeMica = false;
  AppPalette _themePalette = AppPalette::classic;
};

// What the shell is handed from the state: the borrowed store and engine, the theme inputs,
// the callbacks into the state and the page to open on.
ShellArgs shellArgsFor(NimbrelAppState& state);
