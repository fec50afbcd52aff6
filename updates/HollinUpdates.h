#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QMenu;

// The update controller: one per process. It holds installs and relaunches
// back while blockedReason() names an operation under way.
class HollinUpdates : public QObject {
    Q_OBJECT
public:
    static HollinUpdates &shared();

    std::function<std::optional<QString>()> blockedReason = [] { return std::optional<QString>(); };

    // Appends the update commands to the application menu.
    void addMenuItems(QMenu *menu);

private:
    HollinUpdates() = default;
};
