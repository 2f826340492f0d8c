// The page a section shows until its own page is built: its name and a short note.
#pragma once

#include <QWidget>

class ElidedLabel;

class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(const QString& sectionName, QWidget* parent = nullptr);
  QString sectionName() const { return _name; }
  void refresh();

 private:
  QString _name;
};
