/*
 * Lays out a fixed page, the section's name as a title over a card with a note, all made in the
 * constructor.
 */
#include "ui/shell/placeholder_page.h"

#include <QVBoxLayout>

#include "ui/widgets/app_card.h"
#include "ui/widgets/elided_label.h"

PlaceholderPage::PlaceholderPage(const QString& sectionName, QWidget* parent)
    : QWidget(parent), _name(sectionName) {
  setObjectName(QStringLiteral("placeholderPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 24, 28, 24);
  column->setSpacing(16);
  auto* title =
      new ElidedLabel(sectionName, {appFont(20, QFont::Bold), &AppColors::textMain}, this);
  column->addWidget(title);
  auto* card = new AppCard(QMargins(28, 28, 28, 28), false, this);
  card->contentLayout()->addWidget(new ElidedLabel(QStringLiteral("这一页正在建设中。"),
                                                   {appFont(13), &AppColors::textMuted}, card));
  column->addWidget(card);
  // The stretch takes the spare height, so the title and card stay at the top in a tall window.
  column->addStretch(1);
}

// Empty because nothing here depends on the store; it lets the factory treat this page like the
// others.
void PlaceholderPage::refresh() {}
