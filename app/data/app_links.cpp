/*
 * Builds the policy address from CloudApi::baseUrl() at each call, so it follows the service; the
 * others are literals.
 */
#include "data/app_links.h"

#include "data/cloud.h"

namespace AppLinks {

QString privacyPolicyUrl() { return CloudApi::baseUrl() + QStringLiteral("/privacy.html"); }

QString sourceRepositoryUrl() { return QStringLiteral("https://github.com/nimbrel/nimbrel-meter"); }

QString contactEmail() { return QStringLiteral("privacy@nimbrel.app"); }

}  // namespace AppLinks
