// The account dialogs' input checks, case by case: the e-mail pattern, the account pattern,
// lengths in UTF-16 code units, the confirmation and the code, in the order they run.
#include <gtest/gtest.h>

#include <functional>

#include "support/qt_print.h"
#include "ui/cloud/auth_form.h"

namespace {

// Each rejected row breaks one part of the pattern: "a@b" has no dot after the @, "a@.cn" has
// nothing between the two, and "a@b." has nothing behind the dot.
TEST(AuthRules, EmailPattern) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"a@b.cn", true},    {"anna.lee@mail.example.com", true},
      {"a@b", false},      {"a@.cn", false},
      {"a@b.", false},     {"@b.cn", false},
      {"a b@c.cn", false}, {"a@b@c.cn", false},
      {"anna", false},     {"", false},
      {" a@b.cn", false},  // the callers trim first
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the text itself
  // names the row.
  for (const auto& c : cases) EXPECT_EQ(isEmailAddress(QString::fromUtf8(c.text)), c.ok) << c.text;
}

// A row starts from input that passes every check and then spoils it, so the message it expects
// can only come from what the row changed. Rows that spoil two fields at once pin which check
// answers first.
TEST(AuthRules, SignInAndRegistrationChecksInOrder) {
  // The password has exactly 8 characters, the shortest accepted length; the row with "1234567" is
  // one short of it.
  const QString account = QStringLiteral("anna_01"), pw = QStringLiteral("12345678");
  const QString kAccount = QStringLiteral("账号需为 3-20 位字母、数字或下划线");
  // Builds fresh input on each call, so a row's change cannot leak into the next one.
  auto in = [&](bool reg) {
    SignInInput i;
    i.registering = reg;
    i.account = account;
    i.password = pw;
    i.confirm = pw;
    i.nickname = QStringLiteral("安娜");
    i.email = QStringLiteral("a@b.cn");
    i.code = QStringLiteral("123456");
    return i;
  };
  const struct {
    const char* what;
    bool registering;
    // A std::function, not a plain function pointer, because the row with the differing
    // confirmation captures pw.
    std::function<void(SignInInput&)> change;
    // std::nullopt stands for input that passes; otherwise the message must match in full.
    std::optional<QString> error;
  } cases[] = {
      {"valid sign-in", false, [](SignInInput&) {}, std::nullopt},
      {"valid registration", true, [](SignInInput&) {}, std::nullopt},
      {"blanks around the account", false, [](SignInInput& i) { i.account = "  anna  "; },
       std::nullopt},
      {"2 characters", false, [](SignInInput& i) { i.account = "ab"; }, kAccount},
      {"21 characters", false, [](SignInInput& i) { i.account = QString(21, 'a'); }, kAccount},
      {"20 characters", false, [](SignInInput& i) { i.account = QString(20, 'a'); }, std::nullopt},
      {"hyphen", false, [](SignInInput& i) { i.account = "an-na"; }, kAccount},
      {"Chinese", false, [](SignInInput& i) { i.account = QStringLiteral("安娜abc"); }, kAccount},
      {"account before password", false,
       [](SignInInput& i) {
         // Both fields are too short, 1 character against 3 and 1 against 8, yet the account's
         // message is the one returned.
         i.account = "a";
         i.password = "1";
       },
       kAccount},
      {"7 characters", false, [](SignInInput& i) { i.password = "1234567"; },
       QStringLiteral("密码至少 8 位")},
      {"8 blanks", false, [](SignInInput& i) { i.password = "        "; }, std::nullopt},
      {"bad e-mail", true, [](SignInInput& i) { i.email = "a@b"; },
       QStringLiteral("请填写正确的邮箱")},
      {"e-mail with blanks", true, [](SignInInput& i) { i.email = " a@b.cn "; }, std::nullopt},
      {"e-mail before code", true,
       [](SignInInput& i) {
         // Both fields are empty; the e-mail's message must win over the code's.
         i.email = "";
         i.code = "";
       },
       QStringLiteral("请填写正确的邮箱")},
      {"blank code", true, [](SignInInput& i) { i.code = "   "; },
       QStringLiteral("请输入邮箱验证码")},
      {"code form not tested", true, [](SignInInput& i) { i.code = "x"; }, std::nullopt},
      {"confirmation differs", true, [pw](SignInInput& i) { i.confirm = pw + " "; },
       QStringLiteral("两次输入的密码不一致")},
      {"blank user name", true, [](SignInInput& i) { i.nickname = "   "; },
       QStringLiteral("给自己起个用户名吧")},
      {"16 characters", true, [](SignInInput& i) { i.nickname = QString(16, QChar(0x5b89)); },
       std::nullopt},
      {"17 characters", true, [](SignInInput& i) { i.nickname = QString(17, QChar(0x5b89)); },
       QStringLiteral("用户名最多 16 个字")},
      // A character outside the basic plane counts twice.
      {"8 emoji are 16 units", true,
       [](SignInInput& i) { i.nickname = QString::fromUtf8("😀😀😀😀😀😀😀😀"); }, std::nullopt},
      {"9 emoji are 18 units", true,
       [](SignInInput& i) { i.nickname = QString::fromUtf8("😀😀😀😀😀😀😀😀😀"); },
       QStringLiteral("用户名最多 16 个字")},
      {"sign-in ignores the registration rows", false,
       [](SignInInput& i) {
         // Each of these three would fail a registration. With registering false they are not
         // looked at, and the account and password are still valid.
         i.email = "";
         i.confirm = "";
         i.nickname = "";
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SignInInput i = in(c.registering);
    c.change(i);
    EXPECT_EQ(checkSignIn(i), c.error) << c.what;
  }
}

// The calls walk down the checks: an early one leaves the later arguments wrong too, which proves
// the order, and the last ones leave a single fault.
TEST(AuthRules, ResetAndBindChecksInOrder) {
  const QString pw = QStringLiteral("12345678");
  const QString kEmail = QStringLiteral("请填写正确的邮箱"),
                kCode = QStringLiteral("请输入邮箱验证码");
  // The resets speak of a new password, so this text differs from the sign-in's message for the
  // same limit of 8.
  const QString kShort = QStringLiteral("新密码至少 8 位"),
                kDiffer = QStringLiteral("两次输入的密码不一致");
  EXPECT_EQ(checkEmailReset(" a@b.cn ", " 1 ", pw, pw), std::nullopt);
  // All four arguments are bad here: no dot in the address, no code, and passwords both short and
  // unequal. Only the e-mail is reported.
  EXPECT_EQ(checkEmailReset("a@bcn", "", "1", "2"), kEmail);
  EXPECT_EQ(checkEmailReset("a@b.cn", "  ", "1", "2"), kCode);
  // The two passwords are equal, so only their length of 7 can fail.
  EXPECT_EQ(checkEmailReset("a@b.cn", "1", "1234567", "1234567"), kShort);
  EXPECT_EQ(checkEmailReset("a@b.cn", "1", pw, "87654321"), kDiffer);

  EXPECT_EQ(checkRecoveryReset(" anna ", " C ", pw, pw), std::nullopt);
  // An account of blanks counts as missing, and is reported ahead of the empty code and the bad
  // passwords.
  EXPECT_EQ(checkRecoveryReset("  ", "", "1", "2"), QStringLiteral("请输入账号"));
  EXPECT_EQ(checkRecoveryReset("a", "  ", "1", "2"), QStringLiteral("请输入恢复码"));
  EXPECT_EQ(checkRecoveryReset("a", "c", "1234567", "1234567"), kShort);
  // The confirmation has 9 characters, so length is no issue and only the comparison fails.
  EXPECT_EQ(checkRecoveryReset("a", "c", pw, pw + "x"), kDiffer);

  EXPECT_EQ(checkBindEmail(" a@b.cn ", " 1 "), std::nullopt);
  EXPECT_EQ(checkBindEmail("a@@b.cn", "1"), kEmail);
  // A code of one blank counts as none, while " 1 " above passes.
  EXPECT_EQ(checkBindEmail("a@b.cn", " "), kCode);
}

}  // namespace
