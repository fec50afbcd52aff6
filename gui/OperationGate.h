#pragma once

#include <QObject>
#include <QString>
#include <optional>

// One operation at a time: a save, a probe, an import, a service action or the uninstall closes
// the gate while it runs. A second one is refused, not queued, and every control that would
// start one follows the gate.
class OperationGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)
    Q_PROPERTY(bool exclusive READ isExclusive NOTIFY exclusiveChanged)
public:
    using QObject::QObject;

    bool isClosed() const { return m_closed; }
    // Closed for a wait that nothing else in the window may meet, not even Reload (the commit
    // of a save, the administrator move); the wait runs off the main thread all the same.
    bool isExclusive() const { return m_exclusive; }

    // Closes the gate for the caller's operation; false, changing nothing, while another runs.
    bool tryClose();

    // Why the update controller must wait; nothing while the gate is open.
    std::optional<QString> blockedReason() const;

public slots:
    // Only while closed; opening ends it.
    void setExclusive(bool exclusive);
    void open();

signals:
    void closedChanged(bool closed);
    void exclusiveChanged(bool exclusive);

private:
    bool m_closed = false;
    bool m_exclusive = false;
};
