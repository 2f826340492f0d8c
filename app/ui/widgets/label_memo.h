// The answers a label's size questions got, kept while nothing they depend on changes.
// Before a dialog's first frame its layouts ask each paragraph for its hints and for the
// same few widths over and over (the scroll view, the dialog's own size, the layout pass),
// and each answer shapes the whole text anew. Anything the toolkit reads for them that
// differs drops every answer.
//
// Pages are built anew at every visit, so the answers are also kept for every label in the
// same state: a label made again asks the toolkit only what no label like it was asked.
#pragma once
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <array>
#include <optional>
#include <utility>

class LabelMemo {
 public:
  // The height `compute(width)` gives for `label` as it is now, computed once per width.
  template <class Compute>
  int heightFor(const QLabel& label, int width, Compute&& compute) {
    _check(label);
    for (const auto& [w, h] : _heights)
      if (w == width) return h;
    Shared& shared = _shared();
    const auto known = shared.heights.constFind(width);
    const int h = known != shared.heights.constEnd() ? *known : compute(width);
    if (shared.heights.size() < kSharedWidths) shared.heights.insert(width, h);
    _heights[_next] = {width, h};
    _next = (_next + 1) % int(_heights.size());
    return h;
  }
  template <class Compute>
  QSize sizeHint(const QLabel& label, Compute&& compute) {
    _check(label);
    if (!_hint) {
      Shared& shared = _shared();
      if (!shared.hint) shared.hint = compute();
      _hint = shared.hint;
    }
    return *_hint;
  }
  template <class Compute>
  QSize minimumSizeHint(const QLabel& label, Compute&& compute) {
    _check(label);
    if (!_minimumHint) {
      Shared& shared = _shared();
      if (!shared.minimumHint) shared.minimumHint = compute();
      _minimumHint = shared.minimumHint;
    }
    return *_minimumHint;
  }

  // For what the key cannot see (a screen of another density).
  void clear() { _reset(Key{}); }

 private:
  static constexpr int kNone = -2;  // no width a layout asks about
  static constexpr int kSharedWidths = 8, kSharedStates = 2048;
  struct Key {
    QString text;
    QFont font;
    Qt::TextFormat format = Qt::AutoText;
    bool wrap = false;
    Qt::Alignment align;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int indent = -1, margin = 0, frame = 0;
    QMargins contents;
    QSize minimum, maximum;
    QSizePolicy policy;
    // Shared between labels: what one label's clear() stands for.
    const QStyle* style = nullptr;
    int dpi = 0;
    qint64 picture = 0;
    bool operator==(const Key&) const = default;
    friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font); }
  };
  struct Shared {
    std::optional<QSize> hint, minimumHint;
    QHash<int, int> heights;
  };

  void _check(const QLabel& label) {
    const Key now{label.text(),        label.font(),
                  label.textFormat(),  label.wordWrap(),
                  label.alignment(),   label.layoutDirection(),
                  label.indent(),      label.margin(),
                  label.frameWidth(),  label.contentsMargins(),
                  label.minimumSize(), label.maximumSize(),
                  label.sizePolicy(),  label.style(),
                  label.logicalDpiY(), label.pixmap().cacheKey()};
    if (!(now == _key)) _reset(now);
  }
  void _reset(const Key& key) {
    _key = key;
    _heights.fill({kNone, kNone});
    _hint.reset();
    _minimumHint.reset();
  }

  // The answers of every label in this one's state.
  Shared& _shared() const {
    static QHash<Key, Shared> all;
    if (all.size() >= kSharedStates && !all.contains(_key)) all.clear();
    return all[_key];
  }

  Key _key;
  std::array<std::pair<int, int>, 4> _heights{
      {{kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}}};
  int _next = 0;
  std::optional<QSize> _hint, _minimumHint;
};
