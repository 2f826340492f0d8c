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
#include "core/format.h"
#include "data/geocode.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/pages/journey_route.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/field_caption.h"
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

CustomLegDialog::CustomLegDialog(OdrixStore* store, QWidget* parent)
    : QWidget(parent), _store(store) {
  // As wide as the frame allows (400 wanted), narrower when a scroll bar needs the room.
  setMinimumWidth(300);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(_buildNote());

  auto* places = new QHBoxLayout;
  places->setSpacing(8);
  places->addWidget(field(_from, QStringLiteral("从"), QStringLiteral("如：北京"), false), 1);
  // Level with the middle of the fields, below their captions.
  auto* chevron = new QVBoxLayout;
  chevron->setContentsMargins(0, 0, 0, (field_style::kHeight - 18) / 2);
  chevron->addStretch(1);
  chevron->addWidget(
      new IconView(QStringLiteral("chevron_right"), 18, &AppColors::textMuted, this));
  places->addLayout(chevron);
  places->addWidget(field(_to, QStringLiteral("到"), QStringLiteral("如：上海"), false), 1);
  v->addLayout(places);
  v->addLayout(_buildSearchRow());
  _info = plainLabel({}, 11.5, &AppColors::textMuted, this);
  _info->hide();
  v->addWidget(_info);

  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(8);
  auto* kmBox = field(_km, QStringLiteral("距离"), QStringLiteral("公里"), true);
  kmBox->setFixedWidth(130);
  numbers->addWidget(kmBox);
  numbers->addWidget(
      field(_name, QStringLiteral("显示名称"), QStringLiteral("如：北京→上海"), false), 1);
  connect(_name, &QLineEdit::textEdited, this, [this] { _nameEdited = true; });
  v->addLayout(numbers);

  _error = plainLabel({}, 11.5, &AppColors::textMain, this);
  _error->setStyleSheet(QStringLiteral("color: #FFE53935;"));
  _error->setFont(appFont(11.5));
  _error->hide();
  v->addWidget(_error);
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
  note->setStyleSheet(QStringLiteral("#legNote { background: %1; border-radius: 8px; }")
                          .arg(tint.name(QColor::HexArgb)));
  auto* nh = new QHBoxLayout(note);
  nh->setContentsMargins(10, 8, 10, 8);
  nh->addWidget(new IconView(QStringLiteral("info_outline"), 16, &AppColors::accent, note), 0,
                Qt::AlignTop);
  nh->addWidget(plainLabel(QStringLiteral("搜索距离会联网查询（只发送地名文本），查到的是直线距离，"
                                          "可随意修改；也可以不搜索直接手动填写。"),
                           12, &AppColors::textMain, note),
                1);
  return note;
}

// The search button, its icon turning while a search runs.
QHBoxLayout* CustomLegDialog::_buildSearchRow() {
  const AppColors& c = appColors();
  _searchButton = new QPushButton(QStringLiteral("搜索距离"), this);
  _searchButton->setCursor(Qt::PointingHandCursor);
  _searchButton->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                     "border-radius: 8px; padding: 5px 12px; }")
          .arg(css(c.accent), css(c.border)));
  _searchButton->setFont(appFont(12.5, QFont::DemiBold));
  _searchButton->setIcon(AppIcon::pixmap(QStringLiteral("search"), QColor::fromRgba(c.accent), 16,
                                         devicePixelRatioF()));
  _searchButton->setIconSize(QSize(16, 16));
  _spin = new QVariantAnimation(this);
  _spin->setStartValue(0.0);
  _spin->setEndValue(360.0);
  _spin->setDuration(900);
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
    _searchButton->setIcon(spinnerPixmap(angle.toDouble(), devicePixelRatioF()));
  });
  connect(_searchButton, &QPushButton::clicked, this, [this] {
    if (!_searching) _search();
  });
  auto* sr = new QHBoxLayout;
  sr->addStretch(1);
  sr->addWidget(_searchButton);
  return sr;
}

// The stored destinations under a divider, in a short scroll.
QWidget* CustomLegDialog::_buildList() {
  const AppColors& c = appColors();
  _listBox = new QWidget(this);
  auto* lv = new QVBoxLayout(_listBox);
  lv->setContentsMargins(0, 4, 0, 0);
  lv->setSpacing(6);
  auto* divider = new QFrame(_listBox);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(c.border)));
  lv->addWidget(divider);
  _listTitle = new ElidedLabel({}, {appFont(12, QFont::DemiBold), &AppColors::textMain}, _listBox);
  lv->addWidget(_listTitle);
  auto* listScroll = new QScrollArea(_listBox);
  listScroll->setFrameShape(QFrame::NoFrame);
  listScroll->setFocusPolicy(Qt::NoFocus);
  listScroll->setWidgetResizable(true);
  listScroll->setMaximumHeight(140);
  listScroll->viewport()->setAutoFillBackground(false);
  _listContent = new QWidget(listScroll);
  _listLayout = new QVBoxLayout(_listContent);
  _listLayout->setContentsMargins(0, 0, 0, 0);
  _listLayout->setSpacing(2);
  listScroll->setWidget(_listContent);
  _listContent->setAutoFillBackground(false);
  lv->addWidget(listScroll);
  return _listBox;
}

CustomLegDialog::~CustomLegDialog() { *_alive = false; }

QWidget* CustomLegDialog::field(QLineEdit*& edit, const QString& label, const QString& hint,
                                bool number) {
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* caption = new ElidedLabel(label, {appFont(11.5), &AppColors::textMuted}, box);
  v->addWidget(caption);
  edit = new QLineEdit(box);
  edit->setPlaceholderText(hint);
  captionField(caption, edit, label);
  if (number) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field_style::apply(edit);
  v->addWidget(edit);
  return box;
}

void CustomLegDialog::setError(const std::optional<QString>& text) {
  _error->setText(text.value_or(QString()));
  _error->setVisible(text.has_value());
}

void CustomLegDialog::setInfo(const std::optional<QString>& text) {
  _info->setText(text.value_or(QString()));
  _info->setVisible(text.has_value());
}

QString CustomLegDialog::errorText() const {
  return _error->isVisibleTo(this) ? _error->text() : QString();
}
QString CustomLegDialog::infoText() const {
  return _info->isVisibleTo(this) ? _info->text() : QString();
}

void CustomLegDialog::setSearching(bool on) {
  _searching = on;
  _searchButton->setText(on ? QStringLiteral("查询中…") : QStringLiteral("搜索距离"));
  if (on) {
    _spin->start();
  } else {
    _spin->stop();
    _searchButton->setIcon(AppIcon::pixmap(
        QStringLiteral("search"), QColor::fromRgba(appColors().accent), 16, devicePixelRatioF()));
  }
}

void CustomLegDialog::rebuildList() {
  const auto& legs = _store->config.customLegs;
  _listBox->setVisible(!legs.empty());
  _listTitle->setText(QStringLiteral("已有目的地（%1）").arg(legs.size()));
  while (QLayoutItem* item = _listLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const CustomLeg& leg : legs) {
    auto* row = new QWidget(_listContent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(6);
    h->addWidget(new IconView(QStringLiteral("place_outlined"), 15, &AppColors::accent, row));
    h->addWidget(new ElidedLabel(QString::fromStdString(leg.name),
                                 {appFont(12.5), &AppColors::textMain}, row),
                 1);
    h->addWidget(new ElidedLabel(_kmText(leg.km), {appFont(11), &AppColors::textMuted}, row));
    auto* remove = new QPushButton(QStringLiteral("×"), row);
    remove->setObjectName(QStringLiteral("removeLeg"));
    remove->setFixedSize(22, 22);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; background: transparent; border: none; font-size: 15px; }")
            .arg(css(appColors().textMuted)));
    connect(remove, &QPushButton::clicked, this, [this, id = leg.id] { _remove(id); });
    h->addWidget(remove);
    _listLayout->addWidget(row);
  }
}

QStringList CustomLegDialog::listedNames() const {
  QStringList out;
  if (!_listBox->isVisibleTo(this)) return out;
  for (const CustomLeg& leg : _store->config.customLegs) out << QString::fromStdString(leg.name);
  return out;
}

QList<QPushButton*> CustomLegDialog::removeButtons() const {
  return _listContent->findChildren<QPushButton*>(QStringLiteral("removeLeg"));
}

void CustomLegDialog::_submit() {
  const QString name = _name->text().trimmed();
  if (name.isEmpty()) return setError(QStringLiteral("给目的地起个名字"));
  const auto km = parseLegKm(_km->text());
  if (!km) return setError(QStringLiteral("距离要是一个大于 0 的数字"));
  if (_store->config.customLegs.size() >= 20)
    return setError(QStringLiteral("最多 20 个自定义目的地"));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  CustomLeg leg;
  leg.id = "c_" + std::to_string(ms);
  leg.name = name.toStdString();
  leg.km = *km;
  leg.from = _from->text().trimmed().toStdString();
  leg.to = _to->text().trimmed().toStdString();
  leg.created = DateTime::now();
  _result = leg;
  if (_frame) _frame->closeWith(true);
}

QCoro::Task<void> CustomLegDialog::_remove(std::string id) {
  auto alive = _alive;
  const StoreGuard store = guardOf(_store);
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
  if (_store->config.geocodeEnabled) co_return true;
  const StoreGuard store = guardOf(_store);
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
  auto alive = _alive;
  const QString from = _from->text().trimmed(), to = _to->text().trimmed();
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
    _km->setText(figure);
    setInfo(QStringLiteral("已填入直线距离 ") + figure + QStringLiteral(" 公里，可修改"));
    if (!_nameEdited) _name->setText(from + QStringLiteral("→") + to);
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
  QObject::connect(dialog, &SafeAlertDialog::finished, content,
                   [content, result] { *result = content->result(); });
  const std::optional<bool> ok = co_await showSafeDialog<bool>(context, dialog);
  if (!ok.value_or(false)) co_return std::nullopt;
  co_return *result;
}
