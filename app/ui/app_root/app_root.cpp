#include "ui/app_root/app_root.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/app_root/error_screen.h"
#include "ui/app_root/page_factory.h"
#include "ui/app_root/splash_screen.h"
#include "ui/app_root/state_presenter.h"

AppRoot::AppRoot(NimbrelAppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("appRoot"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  animator_ = new ThemeAnimator(this);
  presenter_ = new StatePresenter(state_, this);
  connect(&state_, &NimbrelAppState::rebuilt, this, &AppRoot::refresh);
  refresh();
}

// The presenter, a child, lets go of the state when it goes.
AppRoot::~AppRoot() = default;

void AppRoot::refresh() {
  applyTheme();
  const HomeScreen kind = state_.home();
  const bool newShell = kind == HomeScreen::shell && state_.section() != section_;
  if (!hasScreen_ || kind != kind_ || newShell) {
    replaceScreen(kind);
    return;
  }
  switch (kind) {
    case HomeScreen::splash:
      splash_->setPhase(state_.phaseText(), state_.phaseProgress());
      // Capture runs (so no consent page comes) and only the floor is left.
      if (preparedShell_.widget) {
        preparedStale_ = true;  // a tick counted something since
      } else if (state_.phaseProgress() >= 1 && state_.engine() && state_.store() &&
                 state_.store()->config.onboarded) {
        prepareShell();
      }
      break;
    case HomeScreen::fatal:
      error_->setMessage(state_.fatal().value_or(QString()));
      break;
    case HomeScreen::shell:
      if (shell_.setGoalHitCount) shell_.setGoalHitCount(state_.goalHitCount());
      if (shell_.setTheme)
        shell_.setTheme(state_.themeMode(), state_.palette(),
                        state_.store() && state_.store()->config.micaEnabled);
      if (shell_.refresh) shell_.refresh();
      break;
    case HomeScreen::consent:
    case HomeScreen::onboarding:
      break;  // they read the store themselves and keep what the user typed
  }
}

void AppRoot::replaceScreen(HomeScreen kind) {
  if (current_) {
    current_->hide();
    current_->deleteLater();
  }
  splash_ = nullptr;
  error_ = nullptr;
  shell_ = {};
  ShellScreen prepared = preparedShell_;
  preparedShell_ = {};
  if (prepared.widget && (kind != HomeScreen::shell || preparedSection_ != state_.section())) {
    prepared.widget->deleteLater();
    prepared = {};
  }
  QPointer<NimbrelAppState> state(&state_);
  QWidget* screen = nullptr;
  switch (kind) {
    case HomeScreen::splash:
      splash_ = new SplashScreen(this);
      splash_->setPhase(state_.phaseText(), state_.phaseProgress());
      screen = splash_;
      break;
    case HomeScreen::fatal:
      error_ = new ErrorScreen(state_.fatal().value_or(QString()), this);
      screen = error_;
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
          state_.store(),
          [state](bool goCalibrate) {
            if (state) state->_onOnboardingDone(goCalibrate);
          },
          this);
      break;
    case HomeScreen::shell:
      if (prepared.widget) {
        shell_ = prepared;
        // What the ticks since counted.
        if (preparedStale_ && shell_.refresh) shell_.refresh();
      } else {
        shell_ = makeShellScreen(shellArgsFor(state_), this);
      }
      section_ = state_.section();
      screen = shell_.widget;
      break;
  }
  kind_ = kind;
  hasScreen_ = true;
  current_ = screen;
  layout_->addWidget(screen);
  screen->show();
}

void AppRoot::prepareShell() {
  preparedShell_ = makeShellScreen(shellArgsFor(state_), this);
  preparedSection_ = state_.section();
  preparedStale_ = false;
  QWidget* shell = preparedShell_.widget;
  shell->hide();
  // Polished and laid out at the size it will show at, so its first frame only paints.
  shell->resize(size());
  shell->ensurePolished();
  if (shell->layout()) shell->layout()->activate();
}

void AppRoot::applyTheme() {
  const AppBrightness brightness =
      state_._effectiveDark() ? AppBrightness::dark : AppBrightness::light;
  const bool mica = state_.store() && state_.store()->config.micaEnabled;
  const AppPalette palette = state_.palette();
  if (themed_ && brightness == themeBrightness_ && mica == themeMica_ && palette == themePalette_)
    return;
  const bool animate = themed_;
  themed_ = true;
  themeBrightness_ = brightness;
  themeMica_ = mica;
  themePalette_ = palette;
  animator_->setTarget(buildTheme(brightness, mica, palette), animate);
  update();
}

bool AppRoot::event(QEvent* e) {
  // The platform's look changed: tell the state when its dark preference did.
  if (e->type() == QEvent::ThemeChange) state_._checkSystemBrightness();
  return QWidget::event(e);
}

void AppRoot::paintEvent(QPaintEvent*) {
  // The page is transparent only where the window really shows a backdrop behind it.
  const AppTheme& t = animator_->target();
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
    QObject::connect(self, &NimbrelAppState::visibilityChanged, receiver, std::move(onChange));
    return self->visible();
  };
  a.initialSection = state.section();
  a.goalHitCount = state.goalHitCount();
  a.micaEnabled = state.store() && state.store()->config.micaEnabled;
  return a;
}
