// A pill-shaped single choice over (value, label) options, for ranges, tabs and modes.
// It keeps no selection of its own: every tap calls onChanged with the tapped value (also
// when it is already selected); the caller stores it and calls setSelected.
//
//   auto* sel = new SegmentedSelector<int>({{7, "7 天"}, {30, "30 天"}}, days,
//                                          [this](int d) { _days = d; refresh(); }, parent);
//   sel->setSelected(_days);                   // in refresh()
#pragma once

#include <utility>
#include <vector>

#include "ui/widgets/segmented_selector_base.h"

template <typename T>
class SegmentedSelector : public SegmentedSelectorBase {
 public:
  using Option = std::pair<T, QString>;

  SegmentedSelector(std::vector<Option> options, T selected, std::function<void(T)> onChanged,
                    QWidget* parent = nullptr)
      : SegmentedSelectorBase(parent), _onChanged(std::move(onChanged)) {
    setOptions(std::move(options), std::move(selected));
  }

  void setOptions(std::vector<Option> options, T selected) {
    _options = std::move(options);
    QStringList labels;
    for (const auto& o : _options) labels << o.second;
    setLabels(labels);
    setSelected(std::move(selected));
  }

  void setSelected(T selected) {
    _selected = std::move(selected);
    int index = -1;
    for (size_t i = 0; i < _options.size(); ++i) {
      if (_options[i].first == _selected) {
        index = int(i);
        break;
      }
    }
    setSelectedIndex(index);
  }

  const T& selected() const { return _selected; }
  const std::vector<Option>& options() const { return _options; }
  void setOnChanged(std::function<void(T)> onChanged) { _onChanged = std::move(onChanged); }

 protected:
  void segmentTapped(int index) override {
    if (index < 0 || index >= int(_options.size()) || !_onChanged) return;
    const T value = _options[size_t(index)].first;  // a copy: the callback may rebuild us
    _onChanged(value);
  }

 private:
  std::vector<Option> _options;
  T _selected{};
  std::function<void(T)> _onChanged;
};
