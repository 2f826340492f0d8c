#include "ui/settings/settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme.h"
#include "ui/widgets/dialog_host.h"

namespace settings_parts {

SettingsDialog::SettingsDialog(const QString& title, QWidget* content,
                               const std::vector<DialogAction>& actions, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("settingsDialog"));
  setMaximumWidth(420);
  const AppColors& c = appColors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 16);
  column->setSpacing(14);
  if (!title.isEmpty()) {
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("dialogTitle"));
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    t->setFont(appFont(15, QFont::DemiBold));
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(c.textMain));
    t->setPalette(pal);
    column->addWidget(t);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content->setParent(scroll);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  column->addWidget(scroll, 1);
  if (!actions.empty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (const DialogAction& a : actions) {
      auto* b = new QPushButton(a.text, this);
      b->setCursor(Qt::PointingHandCursor);
      b->setFont(appFont(13, a.filled ? QFont::DemiBold : QFont::Normal));
      b->setMinimumHeight(34);
      b->setStyleSheet(
          a.filled
              ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;"
                               "padding:0 18px;}")
                    .arg(QColor::fromRgba(c.accent).name(), QColor::fromRgba(kOnAccent).name())
              : QStringLiteral(
                    "QPushButton{background:transparent;color:%1;border:none;"
                    "padding:0 12px;}QPushButton:hover{background:%2;border-radius:10px;}")
                    .arg(QColor::fromRgba(c.accent).name(), QColor::fromRgba(c.hover).name()));
      const int value = a.value;
      connect(b, &QPushButton::clicked, this, [this, value] { emit chosen(value); });
      row->addWidget(b);
    }
    column->addLayout(row);
  }
}

QSize SettingsDialog::sizeHint() const {
  QSize s = QFrame::sizeHint();
  s.setWidth(qMin(420, qMax(320, s.width())));
  // The content scrolls; the frame asks for all of it and the host keeps it in the window.
  if (auto* scroll = findChild<QScrollArea*>(); scroll && scroll->widget()) {
    const int contentH = scroll->widget()->hasHeightForWidth()
                             ? scroll->widget()->heightForWidth(s.width() - 48)
                             : scroll->widget()->sizeHint().height();
    s.setHeight(s.height() - scroll->sizeHint().height() + contentH + 4);
  }
  return s;
}

void SettingsDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 16, 16);
  p.fillPath(path, QColor::fromRgba(appColors().card));
}

QWidget* dialogText(const QString& text, bool bold, bool muted) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFont(appFont(12.5, bold ? QFont::DemiBold : QFont::Normal));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText,
               QColor::fromRgba(muted ? appColors().textMuted : appColors().textMain));
  label->setPalette(pal);
  return label;
}

QCoro::Task<std::optional<int>> showDialog(QWidget* context, const QString& title, QWidget* content,
                                           std::vector<DialogAction> actions) {
  Completion<std::optional<int>> done;
  auto* dialog = new SettingsDialog(title, content, actions);
  QObject::connect(dialog, &SettingsDialog::chosen, dialog, [done, dialog](int value) {
    DialogHost::close(dialog);
    done.complete(value);
  });
  // A dialog that goes away by any other way (its window closed) answers nothing.
  QObject::connect(dialog, &QObject::destroyed, [done] { done.complete(std::nullopt); });
  DialogHost::show(context, dialog, [done] { done.complete(std::nullopt); });
  co_return co_await done;
}

void closeDialogWith(QWidget* insideDialog, int value) {
  for (QWidget* w = insideDialog; w; w = w->parentWidget()) {
    if (auto* d = qobject_cast<SettingsDialog*>(w)) {
      emit d->chosen(value);
      return;
    }
  }
}

}  // namespace settings_parts
