#include "app/AppDelegate.h"

// The uninstaller is not built yet: the Uninstall button does nothing for now,
// and a successful "remove" leaves the status line as it is.
void AppDelegate::removeService()
{
}

void AppDelegate::finishUninstall()
{
}
