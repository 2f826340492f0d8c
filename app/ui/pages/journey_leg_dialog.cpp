#include "ui/pages/journey_leg_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <charconv>
#include <cmath>

#include "core/date_time.h"
#include "core/errors.h"
#include "data/geocode.h"
#include "data/store.h"
#include "core/format.h"
#include "theme/theme.h"
#include "ui/pages/journey_route.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {
QString css(QRgb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }

QLabel* plainLabel(const QString& text, double px, QRgb AppColors::*role, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(appFont(px));
  l->setStyleSheet(QStringLiteral("color: %1;").arg(css(appColors().*role)));
  return l;
}
}  // namespace

std::optional<double> parseLegKm(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return std::nullopt;
  double v = 0;
  // from_chars reads the C locale's form whatever the machine's settings; the whole text
  // must be the number.
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (!std::isfinite(v) || !(v > 0)) return std::nullopt;
  return v;
}

// A turning arc in the accent colour, as the search button's sign while it searches.
static QPixmap spinnerPixmap(double angle, double dpr) {
  QPixmap pm(QSize(16, 16) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(appColors().accent), 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawArc(QRectF(2, 2, 12, 12), int(-angle * 16), 270 * 16);
  return pm;
}

QString geocodeConsentText() {
  return QStringLiteral(
      "「搜索距离」会把你输入的地名发送给 OpenStreetMap 查询坐标，再计算两地直线距离。\n\n"
      "发送的只有地名文本，不含任何本机数据，结果也不会被缓存。"
      "除版本检查和你开启的云功能外，这是应用唯一的联网行为，可随时在设置里关闭。");
}

CustomLegDialog::CustomLegDialog(OdrixStore* store, QWidget* parent) : QWidget(parent), store_(store) {
  // As wide as the frame allows (400 wanted), narrower when a scroll bar needs the room.
  setMinimumWidth(300);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(_buildNote());

  auto* places = new QHBoxLayout;
  places->setSpacing(8);
  places->addWidget(field(from_, QStringLiteral("从"), QStringLiteral("如：北京"), false), 1);
  // Level with the middle of the fields, below their captions.
  auto* chevron = new QVBoxLayout;
  chevron->setContentsMargins(0, 0, 0, (field_style::kHeight - 18) / 2);
  chevron->addStretch(1);
  chevron->addWidget(new IconView(QStringLiteral("chevron_right"), 18, &AppColors::textMuted, this));
  places->addLayout(chevron);
  places->addWidget(field(to_, QStringLiteral("到"), QStringLiteral("如：上海"), false), 1);
  v->addLayout(places);
  v->addLayout(_buildSearchRow());
  info_ = plainLabel({}, 11.5, &AppColors::textMuted, this);
  info_->hide();
  v->addWidget(info_);

  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(8);
  auto* kmBox = field(km_, QStringLiteral("距离"), QStringLiteral("公里"), true);
  kmBox->setFixedWidth(130);
  numbers->addWidget(kmBox);
  numbers->addWidget(field(name_, QStringLiteral("显示名称"), QStringLiteral("如：北京→上海"), false), 1);
  connect(name_, &QLineEdit::textEdited, this, [this] { nameEdited_ = true; });
  v->addLayout(numbers);

  error_ = plainLabel({}, 11.5, &AppColors::textMain, this);
  error_->setStyleSheet(QStringLiteral("color: #FFE53935;"));
  error_->setFont(appFont(11.5));
  error_->hide();
  v->addWidget(error_);
  v->addWidget(_buildList());
  rebuildList();
}

// What the search sends and what it finds, on a light accent tint.
QWidget* CustomLegDialog::_buildNote() {
  const AppColors& c = appColors();
  auto* note = new QWidget(this);
  note->setObjectName(QStringLiteral("legNote"));
  QColor tint = QColor::fromRgba(c.accent);
  tint.setAlphaF(0.08);
  note->setStyleSheet(QStringLiteral("#legNote { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
  auto* nh = new QHBoxLayout(note);
  nh->setContentsMargins(10, 8, 10, 8);
  nh->addWidget(new IconView(QStringLiteral("info_outline"), 16, &AppColors::accent, note), 0, Qt::AlignTop);
  nh->addWidget(plainLabel(QStringLiteral("搜索距离会联网查询（只发送地名文本），查到的是直线距离，可随意修改；也可以不搜索直接手动填写。"),
                           12, &AppColors::textMain, note), 1);
  return note;
}

// The search button, its icon turning while a search runs.
QHBoxLayout* CustomLegDialog::_buildSearchRow() {
  const AppColors& c = appColors();
  searchButton_ = new QPushButton(QStringLiteral("搜索距离"), this);
  searchButton_->setCursor(Qt::PointingHandCursor);
  searchButton_->setStyleSheet(QStringLiteral(
      "QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px; padding: 5px 12px; }")
      .arg(css(c.accent), css(c.border)));
  searchButton_->setFont(appFont(12.5, QFont::DemiBold));
  searchButton_->setIcon(AppIcon::pixmap(QStringLiteral("search"), QColor::fromRgba(c.accent), 16,
                                         devicePixelRatioF()));
  searchButton_->setIconSize(QSize(16, 16));
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  spin_->setEndValue(360.0);
  spin_->setDuration(900);
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
    searchButton_->setIcon(spinnerPixmap(angle.toDouble(), devicePixelRatioF()));
  });
  connect(searchButton_, &QPushButton::clicked, this, [this] {
    if (!searching_) _search();
  });
  auto* sr = new QHBoxLayout;
  sr->addStretch(1);
  sr->addWidget(searchButton_);
  return sr;
}

// The stored destinations under a divider, in a short scroll.
QWidget* CustomLegDialog::_buildList() {
  const AppColors& c = appColors();
  listBox_ = new QWidget(this);
  auto* lv = new QVBoxLayout(listBox_);
  lv->setContentsMargins(0, 4, 0, 0);
  lv->setSpacing(6);
  auto* divider = new QFrame(listBox_);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(c.border)));
  lv->addWidget(divider);
  listTitle_ = new ElidedLabel({}, {appFont(12, QFont::DemiBold), &AppColors::textMain}, listBox_);
  lv->addWidget(listTitle_);
  auto* listScroll = new QScrollArea(listBox_);
  listScroll->setFrameShape(QFrame::NoFrame);
  listScroll->setWidgetResizable(true);
  listScroll->setMaximumHeight(140);
  listScroll->viewport()->setAutoFillBackground(false);
  listContent_ = new QWidget(listScroll);
  listLayout_ = new QVBoxLayout(listContent_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(2);
  listScroll->setWidget(listContent_);
  listContent_->setAutoFillBackground(false);
  lv->addWidget(listScroll);
  return listBox_;
}

CustomLegDialog::~CustomLegDialog() { *alive_ = false; }

QWidget* CustomLegDialog::field(QLineEdit*& edit, const QString& label, const QString& hint, bool number) {
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(new ElidedLabel(label, {appFont(11.5), &AppColors::textMuted}, box));
  edit = new QLineEdit(box);
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(hint);
  if (number) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field_style::apply(edit);
  v->addWidget(edit);
  return box;
}

void CustomLegDialog::setError(const std::optional<QString>& text) {
  error_->setText(text.value_or(QString()));
  error_->setVisible(text.has_value());
}

void CustomLegDialog::setInfo(const std::optional<QString>& text) {
  info_->setText(text.value_or(QString()));
  info_->setVisible(text.has_value());
}

QString CustomLegDialog::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }
QString CustomLegDialog::infoText() const { return info_->isVisibleTo(this) ? info_->text() : QString(); }

void CustomLegDialog::setSearching(bool on) {
  searching_ = on;
  searchButton_->setText(on ? QStringLiteral("查询中…") : QStringLiteral("搜索距离"));
  if (on) {
    spin_->start();
  } else {
    spin_->stop();
    searchButton_->setIcon(AppIcon::pixmap(QStringLiteral("search"),
                                           QColor::fromRgba(appColors().accent), 16,
                                           devicePixelRatioF()));
  }
}

void CustomLegDialog::rebuildList() {
  const auto& legs = store_->config.customLegs;
  listBox_->setVisible(!legs.empty());
  listTitle_->setText(QStringLiteral("已有目的地（%1）").arg(legs.size()));
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const CustomLeg& leg : legs) {
    auto* row = new QWidget(listContent_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(6);
    h->addWidget(new IconView(QStringLiteral("place_outlined"), 15, &AppColors::accent, row));
    h->addWidget(new ElidedLabel(QString::fromStdString(leg.name), {appFont(12.5), &AppColors::textMain}, row), 1);
    h->addWidget(new ElidedLabel(_kmText(leg.km), {appFont(11), &AppColors::textMuted}, row));
    auto* remove = new QPushButton(QStringLiteral("×"), row);
    remove->setObjectName(QStringLiteral("removeLeg"));
    remove->setFixedSize(22, 22);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 15px; }")
                              .arg(css(appColors().textMuted)));
    connect(remove, &QPushButton::clicked, this, [this, id = leg.id] { _remove(id); });
    h->addWidget(remove);
    listLayout_->addWidget(row);
  }
}

QStringList CustomLegDialog::listedNames() const {
  QStringList out;
  if (!listBox_->isVisibleTo(this)) return out;
  for (const CustomLeg& leg : store_->config.customLegs) out << QString::fromStdString(leg.name);
  return out;
}

QList<QPushButton*> CustomLegDialog::removeButtons() const {
  return listContent_->findChildren<QPushButton*>(QStringLiteral("removeLeg"));
}

void CustomLegDialog::_submit() {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) return setError(QStringLiteral("给目的地起个名字"));
  const auto km = parseLegKm(km_->text());
  if (!km) return setError(QStringLiteral("距离要是一个大于 0 的数字"));
  if (store_->config.customLegs.size() >= 20) return setError(QStringLiteral("最多 20 个自定义目的地"));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  CustomLeg leg;
  leg.id = "c_" + std::to_string(ms);
  leg.name = name.toStdString();
  leg.km = *km;
  leg.from = from_->text().trimmed().toStdString();
  leg.to = to_->text().trimmed().toStdString();
  leg.created = DateTime::now();
  result_ = leg;
  if (frame_) frame_->closeWith(true);
}

QCoro::Task<void> CustomLegDialog::_remove(std::string id) {
  auto alive = alive_;
  const StoreGuard store = guardOf(store_);
  const std::vector<CustomLeg> before = store->config.customLegs;
  std::vector<CustomLeg> after = before;
  std::erase_if(after, [&](const CustomLeg& c) { return c.id == id; });
  store->setConfig(&AppConfig::customLegs, std::move(after));
  rebuildList();
  try {
    co_await store->save();
  } catch (...) {
    // Not written: the list goes back to what the data folder holds, and the user is told.
    const QString why = saveErrorText(std::current_exception());
    if (store) store->setConfig(&AppConfig::customLegs, before);
    if (*alive && store) {
      rebuildList();
      setError(QStringLiteral("删除没有保存：") + why);
    }
  }
}

QCoro::Task<bool> CustomLegDialog::_ensureConsent() {
  if (store_->config.geocodeEnabled) co_return true;
  const StoreGuard store = guardOf(store_);
  auto* cancel = new AppButton(QStringLiteral("取消"), AppButton::Kind::text);
  auto* agree = new AppButton(QStringLiteral("同意并查询"), AppButton::Kind::filled);
  auto* text = plainLabel(geocodeConsentText(), 13, &AppColors::textMain, nullptr);
  auto* dialog = new SafeAlertDialog(QStringLiteral("联网查询说明"), text, {cancel, agree});
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  connect(agree, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  const std::optional<bool> ok = co_await showSafeDialog<bool>(this, dialog);
  if (!ok.value_or(false) || !store) co_return false;
  store->setConfig(&AppConfig::geocodeEnabled, true);
  try {
    co_await store->save();
  } catch (...) {
    co_return false;  // stays marked; the search waits for a consent that is on record
  }
  co_return true;
}

QCoro::Task<void> CustomLegDialog::_search() {
  auto alive = alive_;
  const QString from = from_->text().trimmed(), to = to_->text().trimmed();
  if (from.isEmpty() || to.isEmpty()) {
    setError(QStringLiteral("起点和目的地都填上才能搜索"));
    co_return;
  }
  const bool agreed = co_await _ensureConsent();
  if (!*alive || !agreed) co_return;
  setSearching(true);
  setError(std::nullopt);
  setInfo(std::nullopt);
  try {
    const double km = co_await distanceBetweenKm(from, to);
    if (!*alive) co_return;
    const QString figure = QString::fromStdString(fixedText(km, 0));
    km_->setText(figure);
    setInfo(QStringLiteral("已填入直线距离 ") + figure + QStringLiteral(" 公里，可修改"));
    if (!nameEdited_) name_->setText(from + QStringLiteral("→") + to);
  } catch (const GeocodeException& e) {
    if (*alive) setError(QString(e.message));
  } catch (...) {
  }
  if (*alive) setSearching(false);
}

QCoro::Task<std::optional<CustomLeg>> showCustomLegDialog(QWidget* context, OdrixStore* store) {
  auto* content = new CustomLegDialog(store);
  auto* cancel = new AppButton(QStringLiteral("取消"), AppButton::Kind::text);
  auto* add = new AppButton(QStringLiteral("添加"), AppButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(QStringLiteral("自定义目的地"), content, {cancel, add});
  content->setFrame(dialog);
  auto result = std::make_shared<std::optional<CustomLeg>>();
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  QObject::connect(add, &QPushButton::clicked, content, [content] { content->_submit(); });
  QObject::connect(dialog, &SafeAlertDialog::finished, content, [content, result] { *result = content->result(); });
  const std::optional<bool> ok = co_await showSafeDialog<bool>(context, dialog);
  if (!ok.value_or(false)) co_return std::nullopt;
  co_return *result;
}
