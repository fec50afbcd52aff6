#include "app/AppDelegate.h"

// The service action runner and the update offer are not built yet: the
// service button and the launch's queued offer do nothing for now.
void AppDelegate::enableService()
{
}

void AppDelegate::offerServiceRefresh()
{
}
