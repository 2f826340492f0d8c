/*
 * Turns a brightness, a Mica flag and a palette choice into a theme, makes it the look of the
 * application and fades the shown colours towards it. buildTheme() only computes a value.
 * ThemeAnimator::setTarget() takes that value and either ends at once or lets a timer call step(),
 * which pushes blended colours into ThemeBus. ThemeBus is the state shared by all of this: it
 * stores the set, emits changed() and asks the windows to repaint. The stock widgets' QPalette
 * does not follow the fade; finish() swaps it at the end through installAppTheme(), just before
 * the final colours go out.
 */
#include "theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <memory>

// The values are matched to the fields of AppColors by position: bg, panel, card, border,
// textMain, textMuted, track, accent, hover, accentSoft, positive. All are QRgb with the alpha
// byte first, so a field moved or inserted in the struct shifts colours in the four sets without a
// compile error.
const AppColors AppColors::classicLight{0xFFF6F7F9, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE6E8EC,
                                        0xFF1F2328, 0xFF8A9099, 0xFFECEEF1, 0xFFFF7A45,
                                        0xFFF0F1F4, 0xFFFFF1EB, 0xFF34A853};
const AppColors AppColors::classicDark{0xFF0E0E11, 0xFF141417, 0xFF1A1A1E, 0xFF2A2A31,
                                       0xFFE9EAEC, 0xFF8B909A, 0xFF26262C, 0xFFFF7A45,
                                       0xFF202026, 0xFF2A1B14, 0xFF4CC26B};
const AppColors AppColors::greenLight{0xFFEAF1E6, 0xFFF3F7EF, 0xFFFCFEFA, 0xFFD9E3D3,
                                      0xFF25311F, 0xFF70806B, 0xFFDEE7D9, 0xFF3E9B4F,
                                      0xFFE2EBDD, 0xFFDDF0DC, 0xFF00897B};
const AppColors AppColors::greenDark{0xFF121A13, 0xFF17211A, 0xFF1C281F, 0xFF2B3A2E,
                                     0xFFE5EDE4, 0xFF8B9B8C, 0xFF25312A, 0xFF60BF73,
                                     0xFF222D26, 0xFF1F3526, 0xFF4DB6AC};

namespace {

// Blends two colours channel by channel, alpha included. Between the classic light and dark bg,
// red goes from 246 to 14, so t = 0.5 gives 246 - 116 = 130.
QRgb lerpRgb(QRgb a, QRgb b, double t) {
  auto ch = [t](int x, int y) {
    const double v = x + (y - x) * t;
    // The cast cuts towards zero, so half is added away from zero first: 11.5 becomes 12. The
    // bound catches a t outside 0 to 1, which would otherwise spill into the neighbouring channel:
    // 255 to 0 at t = 1.1 gives -26, stored as 0.
    return qBound(0, static_cast<int>(v + (v >= 0 ? 0.5 : -0.5)), 255);
  };
  return qRgba(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)),
               ch(qAlpha(a), qAlpha(b)));
}

}  // namespace

// At t = 0 the result equals this set and at t = 1 it equals the other exactly, so a fade has no
// jump at either end.
AppColors AppColors::lerp(const AppColors* other, double t) const {
  if (!other) return *this;
  return AppColors{lerpRgb(bg, other->bg, t),
                   lerpRgb(panel, other->panel, t),
                   lerpRgb(card, other->card, t),
                   lerpRgb(border, other->border, t),
                   lerpRgb(textMain, other->textMain, t),
                   lerpRgb(textMuted, other->textMuted, t),
                   lerpRgb(track, other->track, t),
                   lerpRgb(accent, other->accent, t),
                   lerpRgb(hover, other->hover, t),
                   lerpRgb(accentSoft, other->accentSoft, t),
                   lerpRgb(positive, other->positive, t)};
}

// The order is the order of preference: a later family supplies the glyphs that the earlier ones
// lack or stands in where they are not installed.
QStringList appFontFamilies() {
  // The colour emoji faces last, for the emoji in nicknames and tooltips.
  return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji")};
}

void installFontFallbacks() {
  // Stock controls ask for the system's dialog font; where it is missing (Wine has no
  // Tahoma or Segoe UI) they fall back to ours instead of whatever the system picks.
  for (const char* family : {"Segoe UI", "Tahoma", "MS Shell Dlg 2", "MS Shell Dlg"})
    QFont::insertSubstitutions(QString::fromLatin1(family), appFontFamilies());
#ifdef Q_OS_WIN
  // Any other family Windows lacks lands on the first font Wine lists (a serif math face
  // here): the names our code and Qt ask for get a sans or a fixed-width fallback.
  for (const char* family : {"Arial", "Microsoft YaHei", "Microsoft Sans Serif", "sans-serif"})
    QFont::insertSubstitutions(QString::fromLatin1(family), appFontFamilies());
  // Consolas heads its own list because the same list serves the other two names, which take it
  // where it is installed.
  for (const char* family : {"monospace", "Courier New", "Consolas"})
    QFont::insertSubstitutions(QString::fromLatin1(family),
                               {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                                QStringLiteral("Noto Sans Mono CJK SC")});
#endif
}

// The size is in pixels, whatever the header's parameter name allows. It is rounded to a whole
// number, since setPixelSize() takes an int: 13.5 gives 14 and 11.5 gives 12. The lower limit of 1
// is there because Qt refuses a pixel size of zero or less.
QFont appFont(double pixelSize, int weight) {
  QFont f;
  f.setFamilies(appFontFamilies());
  f.setPixelSize(qMax(1, static_cast<int>(pixelSize + 0.5)));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// Touches no application state, so a theme can be built and compared or held before anything is
// installed.
AppTheme buildTheme(AppBrightness brightness, bool micaEnabled, AppPalette palette) {
  AppTheme theme;
  theme.brightness = brightness;
  theme.micaEnabled = micaEnabled;
  theme.palette = palette;
  // A value above 0 picks green, so a number cast to AppPalette that is neither 0 nor 1 still
  // yields a complete set.
  const bool green = static_cast<int>(palette) > 0;
  const bool dark = brightness == AppBrightness::dark;
  theme.colors = green ? (dark ? AppColors::greenDark : AppColors::greenLight)
                       : (dark ? AppColors::classicDark : AppColors::classicLight);
  const AppColors& c = theme.colors;
  // With Mica the page must paint nothing, or it would cover the backdrop. The same colour becomes
  // the palette's Window role below, so stock widgets that fill with Window stay transparent too.
  theme.pageBackground = micaEnabled ? QColor(Qt::transparent) : QColor::fromRgba(c.bg);

  QPalette p;
  const QColor window = theme.pageBackground;
  // The three groups get the same colours, so a window does not change its look when it loses
  // focus. Disabled differs in its text alone, set after the loop.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, window);
    p.setColor(group, QPalette::Base, QColor::fromRgba(c.card));
    p.setColor(group, QPalette::AlternateBase, QColor::fromRgba(c.hover));
    p.setColor(group, QPalette::Text, QColor::fromRgba(c.textMain));
    p.setColor(group, QPalette::WindowText, QColor::fromRgba(c.textMain));
    p.setColor(group, QPalette::ButtonText, QColor::fromRgba(c.textMain));
    p.setColor(group, QPalette::Button, QColor::fromRgba(c.card));
    p.setColor(group, QPalette::Highlight, QColor::fromRgba(c.accent));
    p.setColor(group, QPalette::HighlightedText, QColor::fromRgba(kOnAccent));
    p.setColor(group, QPalette::PlaceholderText, QColor::fromRgba(c.textMuted));
    // AppStyle draws the scroll bar handle from Mid, and from PlaceholderText while it is hot, so
    // a change to either role here also recolours the scroll bars.
    p.setColor(group, QPalette::Mid, QColor::fromRgba(c.border));
    p.setColor(group, QPalette::Midlight, QColor::fromRgba(c.border));
    p.setColor(group, QPalette::Light, QColor::fromRgba(c.panel));
    p.setColor(group, QPalette::Dark, QColor::fromRgba(c.border));
    // Tooltips are inverted: the main text colour is the box, at 92 % opacity, and the card colour
    // is the text. A light theme thus gets dark tooltips and a dark theme light ones.
    p.setColor(group, QPalette::ToolTipBase, withAlpha(c.textMain, 0.92));
    p.setColor(group, QPalette::ToolTipText, QColor::fromRgba(c.card));
    p.setColor(group, QPalette::Link, QColor::fromRgba(c.accent));
  }
  // These three must follow the loop, which has just written textMain into the Disabled group as
  // well.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(c.textMuted));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(c.textMuted));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(c.textMuted));
  theme.qpalette = p;

  return theme;
}

// Created on first use and not deleted, so a widget destroyed late in shutdown can still reach it.
ThemeBus& ThemeBus::instance() {
  static ThemeBus* bus = new ThemeBus;  // lives as long as the process, like the toolkit's theme
  return *bus;
}

void ThemeBus::setColors(const AppColors& colors) {
  // An equal set emits nothing and repaints nothing. A listener therefore hears no changed() when
  // the brightness or the Mica flag alone differs.
  if (colors == _colors) return;
  // Stored before the signal, because slots read the new set back through colors().
  _colors = colors;
  emit changed();
  // Our own controls paint from the roles: ask every shown window to repaint.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // update() on a window covers its child widgets and merely queues a paint, so the slots of
    // changed() have finished before anything is drawn. Hidden windows are skipped: they read the
    // current colours when they are shown and painted.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) w->update();
    }
  }
}

namespace {

// The stock style with our tooltip look: a rounded box in the palette's tooltip colours,
// shown after the pointer rests 300 ms. Drawn here rather than by an application style
// sheet, which would re-polish every widget on a theme change and undo their colours.
class AppStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // Used both for the tooltip's mask and for its painted box; the two shapes have to agree or the
  // corners are cut wrongly.
  static constexpr int kTipRadius = 6;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 300;
    // A tooltip is a window of its own, so its square corners are cut off by a mask. Returning 1
    // tells the caller that the mask applies.
    if (hint == SH_ToolTip_Mask && option) {
      if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(data)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(option->rect), kTipRadius, kTipRadius);
        mask->region = QRegion(path.toFillPolygon().toPolygon());
      }
      return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ToolTipLabelFrameWidth) return 5;
    if (metric == PM_ScrollBarExtent) return kBarExtent;
    // The same minimum handle length is written out again in subControlRect(); change both
    // together.
    if (metric == PM_ScrollBarSliderMin) return 24;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  // Every scroll bar is the same slim one: a rounded handle on nothing, no arrow buttons,
  // in the border colour (the muted text colour while the pointer is on it).
  static constexpr int kBarExtent = 10;
  // Splits the bar into the stretch before the handle, the handle and the stretch after it.
  // Painting and Qt's pointer handling both use these rectangles, so what is seen is what can be
  // grabbed. For a bar 200 long with range 300 and page step 100, the handle is 200 * 100 / 400 =
  // 50. At value 150 it starts at 75, leaving 75 on either side.
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
      return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? r.height() : r.width();
    const int range = bar->maximum - bar->minimum;
    // The handle's share of the bar is the page's share of the whole content. The product is taken
    // in 64 bits because a long document's page step times the length can exceed an int. With no
    // range the handle fills the bar.
    int handle = range > 0 ? int(qint64(length) * bar->pageStep / (range + bar->pageStep)) : length;
    // A bar shorter than 24 lowers the minimum to its own length, so the lower bound cannot exceed
    // the upper one and the handle cannot stick out.
    handle = qBound(qMin(24, length), handle, length);
    // The handle's start can travel over length - handle, not the full length, so the maximum
    // value puts its end exactly at the bar's end.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    const auto span = [&](int from, int size) {
      return vertical ? QRect(r.x(), r.y() + from, r.width(), size)
                      : QRect(r.x() + from, r.y(), size, r.height());
    };
    switch (sub) {
      case SC_ScrollBarSlider:
        return span(start, handle);
      case SC_ScrollBarSubPage:
        return span(0, start);
      case SC_ScrollBarAddPage:
        return span(start + handle, length - start - handle);
      case SC_ScrollBarGroove:
        return r;
      default:
        return {};  // no arrow buttons
    }
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // With nothing to scroll the bar stays blank, though it keeps its space.
    if (bar->maximum <= bar->minimum) return;
    const bool hot = (bar->activeSubControls & SC_ScrollBarSlider) &&
                     (bar->state & (State_MouseOver | State_Sunken));
    // The inset of 2 on each side makes a handle 6 thick in a bar 10 wide, with a radius of 3. The
    // grabbable rectangle keeps the full width.
    const QRectF handle =
        QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    const double radius = qMin(handle.width(), handle.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(bar->palette.color(hot ? QPalette::PlaceholderText : QPalette::Mid));
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelTipLabel) {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(option->palette.toolTipBase());
      painter->drawRoundedRect(QRectF(option->rect), kTipRadius, kTipRadius);
      painter->restore();
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

}  // namespace

// May be called for every theme change: the style and font go in once, the palettes each time. It
// passes on the brightness but not the colours; finish() sends those to ThemeBus afterwards.
void installAppTheme(const AppTheme& theme) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  // The mark sits on the application object rather than in a static, so a new QApplication in the
  // same process gets its style again.
  if (!app->property("nimbrelStyle").toBool()) {
    // QApplication takes ownership of the style.
    QApplication::setStyle(new AppStyle(QStringLiteral("Fusion")));
    app->setProperty("nimbrelStyle", true);
    QApplication::setFont(appFont(14));
  }
  QApplication::setPalette(theme.qpalette);
  // Qt tells a window of a new palette through its place at the top of the window tree; a
  // window held inside another (the Windows runner's frame holds the program's) is told
  // here, else it and every widget made in it keep the first palette installed.
  QEvent change(QEvent::ApplicationPaletteChange);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // sendEvent() delivers at once and does not take the event over, so one event on the stack
    // serves all windows. A widget without a native window yet has no handle and is passed over.
    if (w->windowHandle() && w->windowHandle()->parent()) QCoreApplication::sendEvent(w, &change);
  }
  QToolTip::setPalette(theme.qpalette);
  QToolTip::setFont(appFont(11.5));
  ThemeBus::instance().setBrightness(theme.brightness);
}

// The default clock counts milliseconds from construction. The lambda shares ownership of the
// timer, so copies of the clock read the same one.
ThemeAnimator::ThemeAnimator(QObject* parent) : QObject(parent) {
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  _clock = [started] { return started->elapsed(); };
  _timer = new QTimer(this);
  // About 60 frames a second, some 12 for a whole change. step() works from the clock, so a late
  // tick skips ahead instead of stretching the fade.
  _timer->setInterval(16);
  connect(_timer, &QTimer::timeout, this, [this] {
    if (!step()) _timer->stop();
  });
}

// Set the clock before setTarget(): a change already running keeps a start time read from the old
// one. From here on frames come from calls to step() alone.
void ThemeAnimator::setClock(ClockMs clock) {
  _clock = std::move(clock);
  _manual = true;
  _timer->stop();
}

void ThemeAnimator::setTarget(const AppTheme& theme, bool animate) {
  const bool first = !_hasTarget;
  _hasTarget = true;
  _target = theme;
  // Set at the start of the fade, so icons and shades chosen by brightness already suit the target
  // while the colours are still moving.
  ThemeBus::instance().setBrightness(theme.brightness);
  // Equal colours still go through finish(), because the theme may differ elsewhere: switching
  // Mica changes the palette's Window role but no colour role.
  if (first || !animate || ThemeBus::instance().colors() == theme.colors) {
    finish();
    return;
  }
  // Starts from what is on screen, so a new target in the middle of a fade continues from the
  // blended colours and takes a full 200 ms from there.
  _from = ThemeBus::instance().colors();
  _startMs = _clock();
  _running = true;
  if (!_manual) _timer->start();
}

// Progress is elapsed time over the duration: 50 ms after the start, t is 0.25. A clock reading
// before the start counts as 0. From 200 ms on, finish() shows the exact target instead of a
// blend.
bool ThemeAnimator::step() {
  if (!_running) return false;
  const double t = double(_clock() - _startMs) / kDurationMs;
  if (t >= 1) {
    finish();
    return false;
  }
  ThemeBus::instance().setColors(_from.lerp(&_target.colors, std::max(0.0, t)));
  return true;
}

// Ends a change for both setTarget() and step(). The flag is cleared first, so slots of changed()
// already see running() as false.
void ThemeAnimator::finish() {
  _running = false;
  _timer->stop();
  // The stock palette first: our controls then set their colours over it, and keep them.
  installAppTheme(_target);
  ThemeBus::instance().setColors(_target.colors);
}
