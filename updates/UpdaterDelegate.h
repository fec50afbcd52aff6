#pragma once

#include "platform/Failure.h"
#include "updates/Release.h"

#include <functional>
#include <optional>

namespace updates {

class Updater;

enum class CheckKind { User, Automatic };

// The two questions the updater asks its delegate, always on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // Whether to go ahead with an update it has found; an error refuses this update.
    virtual std::optional<platform::Failure> mayPerformUpdate(Updater &updater, const Release &item, CheckKind kind) = 0;

    // Whether to hold back installing and restarting once the update is ready.
    // On true the updater waits until resume is called.
    virtual bool shouldPostponeRelaunch(Updater &updater, const Release &item, std::function<void()> resume) = 0;
};

} // namespace updates
