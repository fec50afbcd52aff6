#pragma once

#include <QString>

// Identifiers chosen by the build (see the top-level CMakeLists.txt).
namespace identifiers {

inline QString serviceLabel() { return QStringLiteral(TARNWICK_SERVICE_LABEL); }
inline QString serviceLabelLowerCase() { return serviceLabel().toLower(); }
inline QString legacyServiceLabel() { return QStringLiteral(TARNWICK_LEGACY_SERVICE_LABEL); }
inline QString bundleIdentifier() { return serviceLabel() + QStringLiteral(".configure"); }
inline QString updateErrorDomain() { return QStringLiteral(TARNWICK_UPDATE_ERROR_DOMAIN); }

} // namespace identifiers
