/*
 * Keeps one top-level screen in step with the application state. The state's rebuilt signal leads
 * to refresh, which sets the theme and then either replaces the screen or updates the shown one in
 * place. While the splash is up, refresh may have the shell built early and hidden; replaceScreen
 * later adopts that shell or discards it. shellArgsFor gathers the values and callbacks that
 * either way of building the shell needs.
 */
#include "ui/app_root/app_root.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/app_root/error_screen.h"
#include "ui/app_root/page_factory.h"
#include "ui/app_root/splash_screen.h"
#include "ui/app_root/state_presenter.h"

AppRoot::AppRoot(NimbrelAppState& state, QWidget* parent) : QWidget(parent), _state(state) {
  setObjectName(QStringLiteral("appRoot"));
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _animator = new ThemeAnimator(this);
  _presenter = new StatePresenter(_state, this);
  connect(&_state, &NimbrelAppState::rebuilt, this, &AppRoot::refresh);
  refresh();
}

// The presenter, a child, lets go of the state when it goes.
AppRoot::~AppRoot() = default;

void AppRoot::refresh() {
  applyTheme();
  const HomeScreen kind = _state.home();
  // The shell is built for one section, so a different section in the state calls for a new shell
  // even though the kind of screen is the same.
  const bool newShell = kind == HomeScreen::shell && _state.section() != _section;
  if (!_hasScreen || kind != _kind || newShell) {
    replaceScreen(kind);
    return;
  }
  switch (kind) {
    case HomeScreen::splash:
      _splash->setPhase(_state.phaseText(), _state.phaseProgress());
      // Capture runs (so no consent page comes) and only the floor is left.
      if (_preparedShell.widget) {
        // The shell is prepared once; later ticks only mark it, and replaceScreen refreshes it
        // when it is adopted.
        _preparedStale = true;  // a tick counted something since
      } else if (_state.phaseProgress() >= 1 && _state.engine() && _state.store() &&
                 _state.store()->config.onboarded) {
        prepareShell();
      }
      break;
    case HomeScreen::fatal:
      _error->setMessage(_state.fatal().value_or(QString()));
      break;
    case HomeScreen::shell:
      if (_shell.setGoalHitCount) _shell.setGoalHitCount(_state.goalHitCount());
      if (_shell.setTheme)
        _shell.setTheme(_state.themeMode(), _state.palette(),
                        _state.store() && _state.store()->config.micaEnabled);
      if (_shell.refresh) _shell.refresh();
      break;
    case HomeScreen::consent:
    case HomeScreen::onboarding:
      break;  // they read the store themselves and keep what the user typed
  }
}

void AppRoot::replaceScreen(HomeScreen kind) {
  if (_current) {
    _current->hide();
    // Deletion waits for the event loop, so a screen whose own callback led here is not destroyed
    // while its code still runs.
    _current->deleteLater();
  }
  // These point into the old screen; refresh relies on the one matching _kind being set again
  // below.
  _splash = nullptr;
  _error = nullptr;
  _shell = {};
  ShellScreen prepared = _preparedShell;
  _preparedShell = {};
  // A prepared shell fits only the section it was built for. If the splash gives way to the fatal
  // screen, or the section has changed, it is deleted here, since it would otherwise stay as a
  // hidden child.
  if (prepared.widget && (kind != HomeScreen::shell || _preparedSection != _state.section())) {
    prepared.widget->deleteLater();
    prepared = {};
  }
  // The screens keep these callbacks; the guarded pointer turns them into no-ops once the state is
  // gone.
  QPointer<NimbrelAppState> state(&_state);
  QWidget* screen = nullptr;
  switch (kind) {
    case HomeScreen::splash:
      _splash = new SplashScreen(this);
      _splash->setPhase(_state.phaseText(), _state.phaseProgress());
      screen = _splash;
      break;
    case HomeScreen::fatal:
      _error = new ErrorScreen(_state.fatal().value_or(QString()), this);
      screen = _error;
      break;
    case HomeScreen::consent:
      screen = makeConsentScreen(
          [state] {
            if (state) state->_onPrivacyAgreed();
          },
          [state] {
            if (state) state->_onPrivacyRefused();
          },
          this);
      break;
    case HomeScreen::onboarding:
      screen = makeOnboardingScreen(
          _state.store(),
          [state](bool goCalibrate) {
            if (state) state->_onOnboardingDone(goCalibrate);
          },
          this);
      break;
    case HomeScreen::shell:
      if (prepared.widget) {
        _shell = prepared;
        // What the ticks since counted.
        if (_preparedStale && _shell.refresh) _shell.refresh();
      } else {
        _shell = makeShellScreen(shellArgsFor(_state), this);
      }
      _section = _state.section();
      screen = _shell.widget;
      break;
  }
  // The next refresh compares against these to choose between replacing and updating.
  _kind = kind;
  _hasScreen = true;
  _current = screen;
  _layout->addWidget(screen);
  screen->show();
}

void AppRoot::prepareShell() {
  _preparedShell = makeShellScreen(shellArgsFor(_state), this);
  _preparedSection = _state.section();
  _preparedStale = false;
  QWidget* shell = _preparedShell.widget;
  // An explicitly hidden child stays hidden when its parent is shown. It is not in the layout yet
  // either, so its size has to be set by hand.
  shell->hide();
  // Polished and laid out at the size it will show at, so its first frame only paints.
  shell->resize(size());
  shell->ensurePolished();
  if (shell->layout()) shell->layout()->activate();
}

void AppRoot::applyTheme() {
  const AppBrightness brightness =
      _state._effectiveDark() ? AppBrightness::dark : AppBrightness::light;
  const bool mica = _state.store() && _state.store()->config.micaEnabled;
  const AppPalette palette = _state.palette();
  // refresh runs on every rebuilt signal, so unchanged inputs must end here or each one would set
  // the theme again.
  if (_themed && brightness == _themeBrightness && mica == _themeMica && palette == _themePalette)
    return;
  // Read before the flag is set: the first theme has nothing to fade from and is applied at once.
  const bool animate = _themed;
  _themed = true;
  _themeBrightness = brightness;
  _themeMica = mica;
  _themePalette = palette;
  _animator->setTarget(buildTheme(brightness, mica, palette), animate);
  update();
}

bool AppRoot::event(QEvent* e) {
  // The platform's look changed: tell the state when its dark preference did.
  if (e->type() == QEvent::ThemeChange) _state._checkSystemBrightness();
  return QWidget::event(e);
}

void AppRoot::paintEvent(QPaintEvent*) {
  // The page is transparent only where the window really shows a backdrop behind it.
  const AppTheme& t = _animator->target();
  // Both are needed: a transparent page colour in a window that isn't translucent still gets the
  // solid background.
  const bool seeThrough =
      t.pageBackground.alpha() == 0 && window()->testAttribute(Qt::WA_TranslucentBackground);
  if (seeThrough) return;
  QPainter(this).fillRect(rect(), roleColor(appColors().bg));
}

ShellArgs shellArgsFor(NimbrelAppState& state) {
  ShellArgs a;
  a.store = state.store();
  a.engine = state.engine();
  a.dialogs = guardOf(state.dialogs());
  a.buildPage = &buildPage;
  a.themeMode = state.themeMode();
  a.palette = state.palette();
  QPointer self(&state);
  a.onToggleTheme = [self] {
    if (self) self->_toggleTheme();
  };
  a.onSetThemeMode = [self](ThemeMode m) {
    if (self) self->_setThemeMode(m);
  };
  a.onSetPalette = [self](AppPalette p) {
    if (self) self->_setPalette(p);
  };
  a.onConfigChanged = [self] {
    if (self) self->startConfigChanged();
  };
  a.onRestartOnboarding = [self] {
    if (self) self->_restartOnboarding();
  };
  a.onResendAllDays = [s = &state] { return s->_resendAllDays(); };
  a.onReconcile = [s = &state] { return s->_reconcile(); };
  a.watchVisibility = [self](QObject* receiver, std::function<void(bool)> onChange) {
    if (!self) return true;
    // The receiver is the connection's context, so the connection ends when it is destroyed. The
    // return value gives the visibility now, as the signal reports only later changes; with the
    // state gone the answer is visible.
    QObject::connect(self, &NimbrelAppState::visibilityChanged, receiver, std::move(onChange));
    return self->visible();
  };
  a.initialSection = state.section();
  a.goalHitCount = state.goalHitCount();
  // Without a store, mica counts as off, as in applyTheme.
  a.micaEnabled = state.store() && state.store()->config.micaEnabled;
  return a;
}
