#include "app/AppDelegate.h"

// The uninstaller is not built yet: the Uninstall button does nothing for now.
void AppDelegate::removeService()
{
}
