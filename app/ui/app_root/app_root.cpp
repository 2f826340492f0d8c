#include "ui/app_root/app_root.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/app_root/error_screen.h"
#include "ui/app_root/splash_screen.h"

AppRoot::AppRoot(_NimbrelAppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("appRoot"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  animator_ = new ThemeAnimator(this);
  state_._dialogContext = this;
  connect(&state_, &_NimbrelAppState::rebuilt, this, &AppRoot::refresh);
  refresh();
}

AppRoot::~AppRoot() {
  if (state_._dialogContext == this) state_._dialogContext = nullptr;
}

void AppRoot::refresh() {
  applyTheme();
  const HomeScreen kind = state_.home();
  const bool newShell = kind == HomeScreen::shell && state_._section != section_;
  if (!hasScreen_ || kind != kind_ || newShell) {
    replaceScreen(kind);
    return;
  }
  switch (kind) {
    case HomeScreen::splash:
      splash_->setPhase(state_._phaseText, state_._phaseProgress);
      break;
    case HomeScreen::fatal:
      error_->setMessage(state_._fatal.value_or(QString()));
      break;
    case HomeScreen::shell:
      if (shell_.setGoalHitCount) shell_.setGoalHitCount(state_._goalHitCount);
      if (shell_.setTheme)
        shell_.setTheme(state_._themeMode, state_._palette,
                        state_._store && state_._store->config.micaEnabled);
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
  QPointer<_NimbrelAppState> state(&state_);
  QWidget* screen = nullptr;
  switch (kind) {
    case HomeScreen::splash:
      splash_ = new SplashScreen(this);
      splash_->setPhase(state_._phaseText, state_._phaseProgress);
      screen = splash_;
      break;
    case HomeScreen::fatal:
      error_ = new ErrorScreen(state_._fatal.value_or(QString()), this);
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
          state_._store.get(),
          [state](bool goCalibrate) {
            if (state) state->_onOnboardingDone(goCalibrate);
          },
          this);
      break;
    case HomeScreen::shell:
      shell_ = makeShellScreen(state_.shellArgs(), this);
      section_ = state_._section;
      screen = shell_.widget;
      break;
  }
  kind_ = kind;
  hasScreen_ = true;
  current_ = screen;
  layout_->addWidget(screen);
  screen->show();
}

void AppRoot::applyTheme() {
  const AppBrightness brightness = state_._effectiveDark() ? AppBrightness::dark : AppBrightness::light;
  const bool mica = state_._store && state_._store->config.micaEnabled;
  const AppPalette palette = state_._palette;
  if (themed_ && brightness == themeBrightness_ && mica == themeMica_ && palette == themePalette_) return;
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
  const bool seeThrough = t.pageBackground.alpha() == 0 && window()->testAttribute(Qt::WA_TranslucentBackground);
  if (seeThrough) return;
  QPainter(this).fillRect(rect(), roleColor(appColors().bg));
}
