// The fixed addresses the application shows or opens outside itself, kept in one place.
// Each is a setting with a fixed value; the web addresses are https.
#pragma once

#include <QString>

namespace AppLinks {

// The online copy of the privacy policy: the service origin + "/privacy.html".
QString privacyPolicyUrl();

// The public repository of the collection and metering code.
QString sourceRepositoryUrl();

// The address users write to about their data and the policy.
QString contactEmail();

}  // namespace AppLinks
