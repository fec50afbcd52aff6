#pragma once

#include "platform/Places.h"

namespace service {

// Whether to offer updating the installed service: its copy of the service
// executable differs, byte for byte, from the bundle's, and the service is set up
// under its label and enabled: a service the user disabled is not brought back by an
// update. Anything unreadable or missing means no.
bool serviceUpdateDue(const platform::Places &places);

} // namespace service
