#include "ui/app_root/screens.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/store.h"
#include "format.h"
#include "theme.h"

namespace {

// A plain page that names what stands here until the real screen is built.
class PlaceholderPage : public QWidget {
 public:
  PlaceholderPage(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeholderPage"));
    layout_ = new QVBoxLayout(this);
    layout_->addStretch(1);
    title_ = new QLabel(name, this);
    title_->setObjectName(QStringLiteral("placeholderTitle"));
    title_->setFont(appFont(20, QFont::DemiBold));
    title_->setAlignment(Qt::AlignHCenter);
    layout_->addWidget(title_);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("placeholderDetail"));
    detail_->setFont(appFont(13));
    detail_->setAlignment(Qt::AlignHCenter);
    detail_->setTextFormat(Qt::PlainText);
    layout_->addWidget(detail_);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    buttons_->addStretch(1);
    layout_->addSpacing(16);
    layout_->addLayout(buttons_);
    layout_->addStretch(1);
    connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] { recolor(); });
    recolor();
  }

  QPushButton* addButton(const QString& text, std::function<void()> onClick) {
    auto* b = new QPushButton(text, this);
    b->setFont(appFont(13));
    b->setMinimumHeight(34);
    connect(b, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
      if (onClick) onClick();
    });
    buttons_->insertWidget(buttons_->count() - 1, b);
    return b;
  }

  void setDetail(const QString& text) { detail_->setText(text); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), roleColor(appColors().bg));
  }

 private:
  void recolor() {
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(appColors().textMain).name()));
    detail_->setStyleSheet(
        QStringLiteral("color: %1;").arg(roleColor(appColors().textMuted).name()));
    update();
  }

  QVBoxLayout* layout_;
  QHBoxLayout* buttons_;
  QLabel* title_;
  QLabel* detail_;
};

}  // namespace

ShellScreen makeShellScreen(ShellArgs args, QWidget* parent) {
  auto* page = new PlaceholderPage(QStringLiteral("主界面"), parent);
  OdrixStore* store = args.store;
  auto goals = std::make_shared<int>(args.goalHitCount);
  auto show = [page, store, goals] {
    if (!store) return;
    page->setDetail(QStringLiteral("今日 ") +
                    QString::fromStdString(formatDistance(store->today()->cm)) +
                    (*goals > 0 ? QStringLiteral(" · 已达成目标") : QString()));
  };
  show();
  return {page, show, [show, goals](int n) {
            *goals = n;
            show();
          }};
}

QWidget* makeConsentScreen(std::function<void()> onAgree, std::function<void()> onRefuse,
                           QWidget* parent) {
  auto* page = new PlaceholderPage(QStringLiteral("隐私政策"), parent);
  page->setDetail(QStringLiteral("使用前请阅读并同意隐私政策"));
  page->addButton(QStringLiteral("不同意，退出应用"), std::move(onRefuse));
  page->addButton(QStringLiteral("同意并继续"), std::move(onAgree))->setDefault(true);
  return page;
}

QWidget* makeOnboardingScreen(OdrixStore* store, std::function<void(bool goCalibrate)> onDone,
                              QWidget* parent) {
  auto* page = new PlaceholderPage(QStringLiteral("首次使用引导"), parent);
  auto finish = [store, onDone](bool calibrate) {
    if (store) {
      store->config.onboarded = true;
      store->markConfigDirty();
    }
    if (onDone) onDone(calibrate);
  };
  page->addButton(QStringLiteral("去校准"), [finish] { finish(true); });
  page->addButton(QStringLiteral("开始使用"), [finish] { finish(false); });
  return page;
}
