/*
 * Walks the tree depth first in child order, adding each non-empty text before those of the
 * widget's own children. The root's own text is not included.
 */
#include "ui/widgets/visible_texts.h"

#include <QAbstractButton>
#include <QLabel>

#include "ui/widgets/role_label.h"

namespace {
void collectTexts(const QWidget* w, QStringList& out) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    // isHidden, unlike isVisible, lets a tree that was never shown be read; a hidden child drops
    // its whole subtree.
    if (!child || child->isHidden()) continue;
    if (auto* s = qobject_cast<RoleLabel*>(child)) {
      if (!s->plainText().isEmpty()) out << s->plainText();
    } else if (auto* l = qobject_cast<QLabel*>(child)) {
      if (!l->text().isEmpty()) out << l->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(child)) {
      if (!b->text().isEmpty()) out << b->text();
    }
    collectTexts(child, out);
  }
}
}  // namespace

QStringList visibleTexts(const QWidget* root) {
  QStringList out;
  if (root) collectTexts(root, out);
  return out;
}
