// The privacy policy the consent page and the policy page show, as constants. Changing any
// of its substance means a new version and effective date, which makes every user agree
// again.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One numbered section: paragraphs are shown first, then bullets; either may be empty.
struct PolicySection {
  QString title;
  QStringList paragraphs;
  QStringList bullets;
};

// The version a user must have agreed to before anything is recorded, and its date.
inline constexpr char kPolicyVersion[] = "1.3";
inline constexpr char kPolicyEffectiveDate[] = "2026-11-08";

// The three points the consent page and the policy header lead with.
const QStringList& policySummaryPoints();

// The eleven sections in their order.
const std::vector<PolicySection>& policySections();

// "我已阅读并同意《隐私政策》（v1.3，生效日期 2026-11-08）"
QString policyConsentText();
// "版本 v1.3 · 生效日期 2026-11-08"
QString policyVersionLine();
