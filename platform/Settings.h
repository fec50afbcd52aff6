#pragma once

#include "platform/Places.h"

#include <QString>

namespace platform {

// Forgets every setting kept under the domain (an identifier such as the bundle
// identifier) and reports nothing: there may have been none.
void removeSettingsDomain(const Places &places, const QString &domain);

} // namespace platform
