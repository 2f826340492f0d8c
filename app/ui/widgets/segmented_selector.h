// A pill-shaped single choice over (value, label) options, for ranges, tabs and modes.
// It keeps no selection of its own: every tap calls onChanged with the tapped value (also
// when it is already selected); the caller stores it and calls setSelected.
//
//   auto* sel = new SegmentedSelector<int>({{7, "7 天"}, {30, "30 天"}}, days,
//                                          [this](int d) { days_ = d; refresh(); }, parent);
//   sel->setSelected(days_);                   // in refresh()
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
      : SegmentedSelectorBase(parent), onChanged_(std::move(onChanged)) {
    setOptions(std::move(options), std::move(selected));
  }

  void setOptions(std::vector<Option> options, T selected) {
    options_ = std::move(options);
    QStringList labels;
    for (const auto& o : options_) labels << o.second;
    setLabels(labels);
    setSelected(std::move(selected));
  }

  void setSelected(T selected) {
    selected_ = std::move(selected);
    int index = -1;
    for (size_t i = 0; i < options_.size(); ++i) {
      if (options_[i].first == selected_) {
        index = int(i);
        break;
      }
    }
    setSelectedIndex(index);
  }

  const T& selected() const { return selected_; }
  const std::vector<Option>& options() const { return options_; }
  void setOnChanged(std::function<void(T)> onChanged) { onChanged_ = std::move(onChanged); }

 protected:
  void segmentTapped(int index) override {
    if (index < 0 || index >= int(options_.size()) || !onChanged_) return;
    const T value = options_[size_t(index)].first;  // a copy: the callback may rebuild us
    onChanged_(value);
  }

 private:
  std::vector<Option> options_;
  T selected_{};
  std::function<void(T)> onChanged_;
};
