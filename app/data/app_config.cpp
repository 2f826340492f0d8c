// The configuration's keys in config.json: how each is read, written and compared.
#include <type_traits>
#include <variant>

#include "core/quick_cpi.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/models.h"

using jsonio::Json;

namespace {

// How a key is written to config.json.
enum class Written {
  Always,
  UnlessDefault,  // left out while it holds the default value
  // Tells only for numbers; positive() lets a bool or a string through, so such a key would be
  // written whatever it holds.
  WhenPositive,   // left out at 0 and below
  Never,          // read for older files, never written
};

using Field = std::variant<bool AppConfig::*, int AppConfig::*, int64_t AppConfig::*,
                           double AppConfig::*, std::string AppConfig::*>;

// A key whose value is more than one field: read and written by its own functions.
struct Compound {
  void (*read)(AppConfig& c, const Json& obj, const char* key);
  // Decides by itself whether the key appears: of the Written rules, toJson applies only Never to
  // a compound key.
  void (*write)(const AppConfig& c, Json& obj, const char* key);
};

struct ConfigKey {
  const char* name;
  // Either a pointer to the one member that holds the value, or the pair of functions for a key
  // that needs more.
  std::variant<Field, Compound> field;
  Written written = Written::UnlessDefault;
};

void readAi(AppConfig& c, const Json& obj, const char* key) {
  using namespace jsonio;
  // Without the object the four fields keep what c already holds. With it all four are assigned,
  // and a member missing inside falls back to false or empty text, not to c's earlier value.
  if (const Json* ai = readObject(obj, key)) {
    c.aiEnabled = readBool(*ai, "enabled", false);
    c.aiProvider = readText(*ai, "provider", "");
    c.aiEndpoint = readText(*ai, "endpoint", "");
    c.aiModel = readText(*ai, "model", "");
  }
}

void writeAi(const AppConfig& c, Json& obj, const char* key) {
  obj[key] = Json{{"enabled", c.aiEnabled},
                  {"provider", c.aiProvider},
                  {"endpoint", c.aiEndpoint},
                  {"model", c.aiModel}};
}

void readLegs(AppConfig& c, const Json& obj, const char* key) {
  if (const Json* legs = jsonio::readArray(obj, key)) {
    for (const Json& leg : *legs) {
      // Elements that are not objects are skipped. The rest are appended, not assigned, so c must
      // come in without legs, or they would add up.
      if (leg.is_object()) c.customLegs.push_back(CustomLeg::fromJson(leg));
    }
  }
}

void writeLegs(const AppConfig& c, Json& obj, const char* key) {
  // An empty list leaves the key out, and readLegs then adds nothing when the file is read back.
  if (c.customLegs.empty()) return;
  Json legs = Json::array();
  for (const CustomLeg& leg : c.customLegs) legs.push_back(leg.toJson());
  obj[key] = std::move(legs);
}

void readQuickCpis(AppConfig& c, const Json& obj, const char* key) {
  if (const Json* quick = jsonio::readArray(obj, key)) {
    std::vector<double> values;
    for (const Json& v : *quick) {
      // Strings, nulls and other non-numbers are passed over one by one, so a single odd element
      // does not cost the whole list.
      if (v.is_number()) values.push_back(v.get<double>());
    }
    // The file's list gets the same clean-up as an edited one: [800.4, 800, 20] becomes [800],
    // since 800.4 rounds to 800, the second 800 is a repeat and 20 is below 50.
    c.quickCpis = sanitizeQuickCpis(values);
  }
}

void writeQuickCpis(const AppConfig& c, Json& obj, const char* key) {
  if (c.quickCpis.empty()) return;
  Json quick = Json::array();
  for (const double v : c.quickCpis) quick.push_back(jsonio::jsonNumber(v));
  obj[key] = std::move(quick);
}

// Files from before the switch existed: a stored token meant the cloud was on. Read
// after "cloud_token".
void readCloudEnabled(AppConfig& c, const Json& obj, const char* key) {
  // A key that is present decides alone, even false beside a stored token. Only without it does
  // the token count, and c.cloudToken is filled by then because "cloud_token" stands earlier in
  // kConfigKeys.
  c.cloudEnabled =
      jsonio::member(obj, key) ? jsonio::readBool(obj, key, false) : !c.cloudToken.empty();
}

void writeCloudEnabled(const AppConfig& c, Json& obj, const char* key) {
  // False can be left out because toJson never writes "cloud_token": with neither key in its
  // output, readCloudEnabled finds an empty token and arrives at false again.
  if (c.cloudEnabled) obj[key] = true;
}

using C = AppConfig;
using W = Written;

// Every key of config.json after "schema", in the order it is written; reading goes
// through the same list.
const ConfigKey kConfigKeys[] = {
    {"goal_cm", &C::goalCm, W::Always},
    {"active_profile_id", &C::activeProfileId, W::Always},
    {"autostart", &C::autostart, W::Always},
    {"tray_enabled", &C::trayEnabled, W::Always},
    {"key_stats_enabled", &C::keyStatsEnabled, W::Always},
    {"onboarded", &C::onboarded, W::Always},
    {"privacy_agreed_version", &C::privacyAgreedVersion},
    {"privacy_agreed_at", &C::privacyAgreedAt},
    {"a11y_last_ok_at", &C::a11yLastOkAt},
    {"cloud_restore_notice_shown", &C::cloudRestoreNoticeShown},
    {"weekly_notice_sunday", &C::weeklyNoticeSunday},
    {"status_notification", &C::statusNotification},
    {"auto_board", &C::autoBoard},
    {"theme_mode", &C::themeMode, W::Always},
    {"theme_palette", &C::themePalette, W::Always},
    {"mica_enabled", &C::micaEnabled, W::Always},
    {"range_days", &C::rangeDays, W::Always},
    {"ai", Compound{readAi, writeAi}, W::Always},
    {"geocode_enabled", &C::geocodeEnabled},
    {"overlay_enabled", &C::overlayEnabled},
    {"overlay_click_through", &C::overlayClickThrough},
    {"cloud_token", &C::cloudToken, W::Never},
    {"cloud_enabled", Compound{readCloudEnabled, writeCloudEnabled}},
    {"cloud_prompt_dismissed", &C::cloudPromptDismissed},
    {"cloud_account", &C::cloudAccount},
    {"cloud_id", &C::cloudId},
    {"cloud_email", &C::cloudEmail},
    {"email_bind_prompt_dismissed", &C::emailBindPromptDismissed},
    {"nickname", &C::nickname},
    {"report_seq", &C::reportSeq, W::WhenPositive},
    {"report_seq_date", &C::reportSeqDate},
    {"avatar_version", &C::avatarVersion, W::WhenPositive},
    {"avatar_pending", &C::avatarPending},
    {"bio", &C::bio},
    {"bio_pending_text", &C::bioPendingText},
    {"bio_status", &C::bioStatus},
    {"intro", &C::intro},
    {"status_mode", &C::statusMode},
    {"status_text", &C::statusText},
    {"frame", &C::frame},
    {"remember_account", &C::rememberAccount},
    {"auto_login", &C::autoLogin},
    {"device_id", &C::deviceId},
    {"sync_since", &C::syncSince},
    {"reported_up_to", &C::reportedUpTo},
    {"uploaded_dates", &C::uploadedDatesJson},
    {"data_owner_id", &C::dataOwnerId},
    {"custom_legs", Compound{readLegs, writeLegs}},
    {"quick_cpis", Compound{readQuickCpis, writeQuickCpis}},
};

// The fields a compound key holds, for naming the key a field is kept under.
using CompoundField =
    std::variant<bool AppConfig::*, std::string AppConfig::*, std::vector<CustomLeg> AppConfig::*,
                 std::vector<double> AppConfig::*>;
// Must be kept in step with the read and write functions above. A compound field missing here gets
// no name from configKeyOf, and changedConfigKeys does not notice when it changes.
const std::pair<CompoundField, const char*> kCompoundFields[] = {
    {&C::aiEnabled, "ai"},
    {&C::aiProvider, "ai"},
    {&C::aiEndpoint, "ai"},
    {&C::aiModel, "ai"},
    {&C::cloudEnabled, "cloud_enabled"},
    {&C::customLegs, "custom_legs"},
    {&C::quickCpis, "quick_cpis"},
};

// The alternative of type T held by v, or nullptr (also for a T that v cannot hold).
template <typename T, typename... Ts>
const T* heldAs(const std::variant<Ts...>& v) {
  // std::get_if does not compile for a type the variant lacks, so that case is settled at compile
  // time. Asking a Field for a std::vector<double> member, for example, takes the nullptr branch.
  if constexpr ((std::is_same_v<T, Ts> || ...)) {
    return std::get_if<T>(&v);
  } else {
    return nullptr;
  }
}

// These overloads choose the JSON reader by the field's type. Each passes the current value as the
// fallback, which is how a default already in v survives a missing key.
void readValue(const Json& obj, const char* key, bool& v) { v = jsonio::readBool(obj, key, v); }
void readValue(const Json& obj, const char* key, int& v) { v = jsonio::readInt(obj, key, v); }
void readValue(const Json& obj, const char* key, int64_t& v) { v = jsonio::readInt64(obj, key, v); }
void readValue(const Json& obj, const char* key, double& v) { v = jsonio::readDouble(obj, key, v); }
void readValue(const Json& obj, const char* key, std::string& v) {
  v = jsonio::readText(obj, key, v);
}

// Chosen over the template below for a double, because a plain function wins when both match
// equally well.
Json written(double v) { return jsonio::jsonNumber(v); }
template <typename T>
Json written(const T& v) {
  return Json(v);
}

template <typename T>
bool positive(const T& v) {
  // toJson instantiates this for every type a Field can hold, so the comparison must be compiled
  // out for strings. bool counts as arithmetic in C++ and is excluded by name.
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    return v > 0;
  } else {
    return true;
  }
}

}  // namespace

// Finds the key by comparing member pointers, first among the plain fields, then among the
// compound ones: &AppConfig::aiModel matches no Field and is found in kCompoundFields as "ai". The
// view refers to a string literal, so it stays valid; it is empty for a field neither table names.
template <typename T>
std::string_view configKeyOf(T AppConfig::*field) {
  for (const ConfigKey& key : kConfigKeys) {
    if (const Field* f = std::get_if<Field>(&key.field)) {
      if (const auto* member = heldAs<T AppConfig::*>(*f); member && *member == field) {
        return key.name;
      }
    }
  }
  for (const auto& [compound, name] : kCompoundFields) {
    if (const auto* member = heldAs<T AppConfig::*>(compound); member && *member == field) {
      return name;
    }
  }
  return {};
}

// Returns names in table order, each once, however many fields of a compound key differ. The
// Written rule is not consulted, so a changed cloudToken is reported although toJson never writes
// it.
std::vector<std::string_view> changedConfigKeys(const AppConfig& before, const AppConfig& after) {
  std::vector<std::string_view> keys;
  for (const ConfigKey& key : kConfigKeys) {
    bool differs = false;
    if (const Field* f = std::get_if<Field>(&key.field)) {
      std::visit([&](auto member) { differs = before.*member != after.*member; }, *f);
    } else {
      for (const auto& [compound, name] : kCompoundFields) {
        // Compared as text: two const char* would compare addresses, which need not agree for
        // equal literals.
        if (std::string_view(name) != key.name) continue;
        // Differences add up over the key's fields. With plain assignment an equal aiModel,
        // visited last, would hide a changed aiProvider.
        std::visit([&](auto member) { differs = differs || before.*member != after.*member; },
                   compound);
      }
    }
    if (differs) keys.emplace_back(key.name);
  }
  return keys;
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A field of a new type needs its own line as well as a place in the variants.
template std::string_view configKeyOf(bool AppConfig::*);
template std::string_view configKeyOf(int AppConfig::*);
template std::string_view configKeyOf(int64_t AppConfig::*);
template std::string_view configKeyOf(double AppConfig::*);
template std::string_view configKeyOf(std::string AppConfig::*);
template std::string_view configKeyOf(std::vector<CustomLeg> AppConfig::*);
template std::string_view configKeyOf(std::vector<double> AppConfig::*);

AppConfig AppConfig::fromJson(const Json& obj) {
  jsonio::requireObject(obj, "config");
  AppConfig c;  // every key absent or null keeps its default
  // Table order matters, because a compound reader may use fields set by earlier entries, as
  // readCloudEnabled does.
  for (const ConfigKey& key : kConfigKeys) {
    if (const auto* compound = std::get_if<Compound>(&key.field)) {
      compound->read(c, obj, key.name);
      continue;
    }
    std::visit([&](auto member) { readValue(obj, key.name, c.*member); },
               std::get<Field>(key.field));
  }
  return c;
}

Json AppConfig::toJson() const {
  // The same defaults fromJson starts from, so a value left out for being equal comes back
  // unchanged. Changing a default in AppConfig therefore also changes what existing files without
  // that key mean.
  static const AppConfig defaults;
  Json j = Json::object();
  j["schema"] = 1;
  for (const ConfigKey& key : kConfigKeys) {
    // Tested before the kind of key is looked at, so Never holds for compound keys too.
    if (key.written == Written::Never) continue;
    if (const auto* compound = std::get_if<Compound>(&key.field)) {
      compound->write(*this, j, key.name);
      continue;
    }
    std::visit(
        [&](auto member) {
          const auto& value = this->*member;
          if (key.written == Written::UnlessDefault && value == defaults.*member) return;
          // A report_seq of 3 is written; 0 or -1 is left out and reads back as the field's
          // default.
          if (key.written == Written::WhenPositive && !positive(value)) return;
          j[key.name] = written(value);
        },
        std::get<Field>(key.field));
  }
  return j;
}
