#include "app/AppDelegate.h"

// The update offer is not built yet.
void AppDelegate::offerServiceRefresh()
{
}
