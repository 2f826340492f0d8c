// The leaderboard page's plain pieces: the hint card of an empty day or an error, and the
// strip the own-rank line sits on.
#pragma once

#include <QHBoxLayout>
#include <QPainter>
#include <QWidget>

#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"

// A centred card of at most 420 px: an icon, a title, a text and an optional action.
class LeaderboardHintCard : public QWidget {
 public:
  LeaderboardHintCard(const QString& icon, AppButton* action, QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 24, 0, 24);
    auto* card = new AppCard(QMargins(24, 28, 24, 28), false, this);
    card->setMaximumWidth(420);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* col = card->contentLayout();
    col->setSpacing(8);
    _icon = new IconView(icon, 34, &AppColors::textMuted, card);
    col->addWidget(_icon, 0, Qt::AlignHCenter);
    _title = new RoleLabel({}, {appFont(15, QFont::DemiBold), &AppColors::textMain}, card);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    col->addWidget(_title);
    _text = new RoleLabel({}, {appFont(12.5), &AppColors::textMuted}, card);
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    col->addWidget(_text);
    if (action) {
      col->addSpacing(6);
      col->addWidget(action, 0, Qt::AlignHCenter);
      _action = action;
    }
    outer->addStretch(1);
    outer->addWidget(card, 4, Qt::AlignTop);
    outer->addStretch(1);
  }
  void setTexts(const QString& title, const QString& text) {
    _title->setText(title);
    _text->setText(text);
  }
  QString title() const { return _title->text(); }
  QString text() const { return _text->text(); }
  AppButton* action() const { return _action; }

 private:
  IconView* _icon;
  RoleLabel* _title;
  RoleLabel* _text;
  AppButton* _action = nullptr;
};

// A full-width strip with a 1 px line in the border colour along its top.
class TopLineStrip : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(appColors().border));
  }
};
