#include "updates/UpdateFramework.h"
#include "updates/framework/UpdateSession.h"

#include <QMetaObject>
#include <type_traits>

using namespace updates;

extern "C" Q_DECL_EXPORT QObject *tarnwick_begin_update_check(const UpdaterSetup &setup, Updater &updater,
    UpdaterDelegate *delegate, CheckKind kind, QObject *parent, std::function<void()> ended)
{
    auto *session = new UpdateSession(setup, updater, delegate, kind, parent);
    QObject::connect(session, &UpdateSession::ended, session, std::move(ended));
    // Begun from the event loop, so the caller holds the session before anything can end it.
    QMetaObject::invokeMethod(session, &UpdateSession::begin, Qt::QueuedConnection);
    return session;
}

static_assert(std::is_same_v<decltype(&tarnwick_begin_update_check), BeginUpdateCheck>);
