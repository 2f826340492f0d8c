/*
 * Builds the privacy policy's texts in memory and hands them out to whatever shows them. The
 * sections and the summary points are each made once, on the first call that asks for them, and
 * later calls get a reference to the same list, valid until the program ends. The repository
 * address and the contact mail are taken from AppLinks during that first build, so the policy text
 * holds no copy of its own. The consent sentence and the version line are put together afresh on
 * each call from the two constants in the header.
 */
#include "data/privacy_policy.h"

#include "data/app_links.h"

namespace {

// Each entry is filled by position: title, paragraphs, bullets, so an empty pair of braces in
// second place means bullets only and in third place paragraphs only. Literals that follow each
// other inside one QStringLiteral are one string, cut only for line length; the comma between two
// QStringLiterals is what separates entries, and losing it breaks the list. The numbers are part
// of the titles, and some texts refer to a section by number, so inserting or moving one means
// renumbering both.
std::vector<PolicySection> buildSections() {
  std::vector<PolicySection> s;
  s.push_back({QStringLiteral("一、这份政策管什么"),
               {QStringLiteral("本政策适用于Nimbrel桌面端（Windows）、移动端（Android）与云端服务（"
                               "以下统称「本应用」）。"),
                QStringLiteral(
                    "一句话概括：本应用只做一件事——把你的移动换算成距离，为此只统计「移动了多远、动"
                    "了多少次」两类汇总量；"
                    "不读取屏幕内容，不采集触摸坐标和滑动轨迹，也不记录你点了什么、打了什么字。"),
                QStringLiteral("我们处理的信息默认只存在你自己的设备上；只有在你自愿登录云账号之后"
                               "，每日汇总与账号资料才会上传到本应用的服务器。")},
               {}});
  s.push_back(
      {QStringLiteral("二、我们在本机记录什么（默认，不上传）"),
       {QStringLiteral("桌面端：鼠标移动的原始计数，以及按你的鼠标精度换算出的厘米距离；滚轮格数；"
                       "左键点击次数；"
                       "按键次数（仅在你开启按键统计后记录，且只按键分别计次，不记录顺序与内容）；"
                       "以及按小时分布的距离。"),
        QStringLiteral("移动端：来自无障碍事件的滚动量、滑动与翻页手势和点击次数；刷过的短视频条数"
                       "与视频类应用处于前台的时长；"
                       "屏幕尺寸，以及你校准过的屏幕长度。"),
        QStringLiteral("配置类：精度档案、每日目标、主题与界面偏好，以及一个随机生成的设备标识；"
                       "它不含任何硬件信息，也不参与任何哈希计算。"),
        QStringLiteral("存放位置：桌面端在用户数据目录（可在设置中更改），移动端在应用的私有目录；"
                       "都是可直接阅读的 JSON 文件，你可以随时打开、导出或删除。")},
       {}});
  // Bullets only: the empty braces in second place keep these from being taken as paragraphs.
  s.push_back({QStringLiteral("三、我们明确不收集什么"),
               {},
               {QStringLiteral("不采集触摸坐标：不记录触摸的位置和时长，不记录滑动轨迹，也不对速度"
                               "、轨迹或笔迹做任何分析。"),
                QStringLiteral("不申请「读取屏幕内容」能力：不读取屏幕上的文字、图片或控件内容。"),
                QStringLiteral("不记录按键的顺序与内容，不读取剪贴板；"),
                QStringLiteral("不记录你使用了哪个应用：前台应用的包名只在本机实时使用，用来判断当"
                               "前是否显示短视频版块，判断后立即丢弃，"
                               "从不存储，也不上传。"),
                QStringLiteral("不采集通讯录、短信、通话记录、精确位置、麦克风、摄像头、相册；唯一"
                               "的例外是你设置头像时主动选中的那一张图片。"),
                QStringLiteral(
                    "不含任何第三方广告、统计或崩溃分析 SDK，不出售、不交换你的任何个人信息。")}});
  // Leans on other sections: the daily totals are those listed in section two, and closing an
  // account points to section eight. The 3 days stated here are stated there again, so the two
  // must change together.
  s.push_back(
      {QStringLiteral("四、只有你自愿开启云功能时，才会上传这些"),
       {QStringLiteral("用途：多设备同步与换机恢复、排行榜与好友、版本更新提醒、账号与内容审核；不"
                       "用于任何其他目的。"),
        QStringLiteral(
            "保存期限：每日汇总在账号存续期间保留；私信与聊天大厅消息每个会话只保留最近 200 条；"
            "注销账号（见第八节）后，云端数据保留 3 "
            "天作为冷静期，随后由服务器删除，且只删除该账号的数据。")},
       {QStringLiteral("每日汇总：日期、随机设备标识以及第二节所列的汇总量；开启按键统计时，还包括"
                       "每个键的次数（不含顺序与内容）；"
                       "不包含任何逐次事件的明细。"),
        QStringLiteral("账号资料：登录账号、注册邮箱（仅用于发送验证码，绝不用于营销）、昵称、签名"
                       "、个人介绍、头像图片以及公开的短 ID。"),
        QStringLiteral("社交内容：好友关系，以及你主动发送的私信与聊天大厅消息。")}});
  // The second bullet is joined at run time around the repository address; the space before the
  // full stop keeps that mark from running into the address.
  s.push_back(
      {QStringLiteral("五、系统权限与用途"),
       {QStringLiteral("所有权限都只在你主动操作之后才会开启，我们不申请任何与功能无关的权限。")},
       {QStringLiteral("无障碍服务（Android，核心功能所必需）：接收系统的滚动与点击事件，用来统计滑"
                       "动距离与次数；"
                       "这是手机上唯一的计量方式，在系统设置中关闭它即停止采集。"),
        QStringLiteral(
            "无障碍采集层代码已公开，你可以自行核对它申请了哪些能力、拿到事件后怎么处理：") +
            AppLinks::sourceRepositoryUrl() +
            QStringLiteral(" 。该仓库只含采集与计量代码，不含服务器代码。"),
        QStringLiteral("通知（Android，可选）：一条常驻通知显示今日距离，同时让应用保持运行；拒绝它"
                       "不影响其他功能。"),
        QStringLiteral(
            "网络（可选）：仅云功能、版本更新检查与地点搜索使用。不登录时本应用可完全离线运行。"),
        QStringLiteral("选择图片（可选）：仅在你设置头像时，读取你主动选中的那张图片。")}});
  s.push_back(
      {QStringLiteral("六、与第三方共享"),
       {QStringLiteral("除上述情形以及法律法规的明确要求外，我们不会向任何第三方提供你的信息。")},
       {QStringLiteral(
            "我们的服务器：你自愿开启云功能后，上述汇总与资料会上传到我们自有的服务器。"),
        QStringLiteral(
            "邮件发送服务（阿里云邮件推送 / 腾讯云 SES）：仅用于投递注册与找回密码的验证码邮件；"
            "邮箱地址只为发送这封邮件而提供，绝不用于营销。"),
        QStringLiteral("OpenStreetMap（Nominatim）：仅在你搜索距离时，把你输入的地名发送过去查询坐"
                       "标，不发送其他任何内容。"),
        QStringLiteral("系统自动备份（Android）：系统备份可能把本机的汇总数据复制到你自己的备份云端"
                       "，这部分不经过我们的服务器；"
                       "登录凭据不在备份之列。"),
        QStringLiteral("你主动的分享：分享备份文件时，文件会经过你选择的其他应用（例如微信或 "
                       "QQ），适用该应用自己的规则。")}});
  s.push_back(
      {QStringLiteral("七、数据安全"),
       {QStringLiteral(
            "我们按最小必要原则处理信息：能留在设备上的绝不外传，汇总量够用的地方绝不保存明细。"),
        QStringLiteral("云端传输正在升级为全站 HTTPS "
                       "加密；在升级完成之前，请避免在不安全的公共网络上使用云功能。"),
        QStringLiteral("账号密码在服务端加密存储，客户端只保存会话令牌、不保存密码。")},
       {}});
  // Several bullets send the reader to the mail address at the end of the policy, which holds only
  // while the contact section stays last.
  s.push_back(
      {QStringLiteral("八、你的权利"),
       {},
       {QStringLiteral("查看与导出：设置页提供备份与恢复，可以另存为文件或分享出去；所有数据文件都"
                       "是可直接阅读的 JSON。"),
        QStringLiteral(
            "注销账号（自助）：在账号资料页可以注销账号，需要输入登录密码并两次确认；之后云端数据进"
            "入 3 天冷静期，"
            "期间重新登录即可恢复，期满后只删除该账号的数据；注销也会清空本机记录，请先导出备份。"),
        QStringLiteral("删除本机数据：设置页提供清除全部数据；在手机上卸载会删除本机数据，在桌面端"
                       "卸载则会保留数据目录"
                       "（这样升级不会丢失任何数据），可在设置中或手动删除。"),
        QStringLiteral("无法自助处理时：也可以直接通过本政策末尾的邮箱联系我们删除。"),
        QStringLiteral(
            "撤回同意：关闭云功能总开关即停止一切云端活动；在系统设置中关闭无障碍服务即停止采集；"
            "下次启动时可以重新阅读本政策。"),
        QStringLiteral("更正与咨询：通过本政策末尾的邮箱与我们联系。")}});
  s.push_back(
      {QStringLiteral("九、未成年人"),
       {QStringLiteral("本应用面向一般用户，不面向 14 "
                       "周岁以下儿童。如果发现在未经监护人同意的情况下收集了儿童的个人信息，"
                       "我们会尽快删除。")},
       {}});
  // What this promises is kept by hand: nothing ties the wording above to kPolicyVersion and
  // kPolicyEffectiveDate, so an edit of substance has to touch both.
  s.push_back({QStringLiteral("十、政策变更"),
               {QStringLiteral("本政策可能随功能变化而更新。每次更新都会同时更改版本号与生效日期；"
                               "重大变更后，本应用会在下次启动时"
                               "重新展示本政策并征求你的同意，你也可以拒绝并退出本应用。")},
               {}});
  s.push_back(
      {QStringLiteral("十一、联系我们"),
       {QStringLiteral("邮箱：") + AppLinks::contactEmail(),
        QStringLiteral(
            "对本政策有任何疑问、需要查阅、更正或删除你的信息，都可以通过这个邮箱联系我们。")},
       {}});
  return s;
}

}  // namespace

// A short form of what sections one to four say at length, written out separately; a change of
// substance there has to be repeated here.
const QStringList& policySummaryPoints() {
  static const QStringList points{
      QStringLiteral("只统计「移动了多远、动了多少次」两类汇总量，用来换算里程。"),
      QStringLiteral(
          "不采集触摸坐标、不记录滑动轨迹、不读取屏幕内容与文本、不记录按键顺序与内容。"),
      QStringLiteral("数据默认只在本机；只有你自愿登录云账号，才会上传每日汇总与账号资料。"),
  };
  return points;
}

const std::vector<PolicySection>& policySections() {
  // Initialised on the first call, which C++ runs once even when threads arrive together.
  static const std::vector<PolicySection> sections = buildSections();
  return sections;
}

QString policyConsentText() {
  // The "v" belongs to the template, so kPolicyVersion holds the bare number: "1.3" gives "v1.3".
  // Both values go in through one arg call, which fills %1 and %2 in a single pass.
  return QStringLiteral("我已阅读并同意《隐私政策》（v%1，生效日期 %2）")
      .arg(QLatin1String(kPolicyVersion), QLatin1String(kPolicyEffectiveDate));
}

QString policyVersionLine() {
  return QStringLiteral("版本 v%1 · 生效日期 %2")
      .arg(QLatin1String(kPolicyVersion), QLatin1String(kPolicyEffectiveDate));
}
