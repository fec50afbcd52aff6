#include "platform/Settings.h"

#include "platform/Files.h"

#ifdef Q_OS_MACOS
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace platform {

void removeSettingsDomain(const Places &places, const QString &domain)
{
#ifdef Q_OS_MACOS
    if (places.desktop == Desktop::MacOS) {
        // The preferences daemon holds the domain; its file alone is not the domain.
        const CFStringRef name = domain.toCFString();
        if (const CFArrayRef keys = CFPreferencesCopyKeyList(name, kCFPreferencesCurrentUser, kCFPreferencesAnyHost)) {
            CFPreferencesSetMultiple(nullptr, keys, name, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
            CFRelease(keys);
        }
        CFPreferencesAppSynchronize(name);
        CFRelease(name);
        return;
    }
#endif
    // Elsewhere the domain is its settings file.
    removeFile(places.settingsFile(domain));
}

} // namespace platform
