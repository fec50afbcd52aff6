#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Network namespaces for tests and benchmarks that must send broadcasts: they
// never leave the namespaces made here. Needs root (as CI runs); create()
// reports why when the system refuses.
class NetLab {
public:
    // Makes one namespace per role ("user", "host", ...), named after this process.
    static std::unique_ptr<NetLab> create(const QStringList &roles, QString *error);
    ~NetLab();

    NetLab(const NetLab &) = delete;
    NetLab &operator=(const NetLab &) = delete;

    QString name(const QString &role) const;

    // Runs "ip -n <role's namespace> ARGS..." (role empty: plain "ip ARGS...").
    bool ip(const QString &role, const QStringList &args, QString *error) const;
    // Runs a program inside a role's namespace, waiting for it.
    bool exec(const QString &role, const QStringList &command, QString *error) const;
    // The command prefix that starts a program inside a role's namespace.
    QStringList execPrefix(const QString &role) const;

    // Runs `work` on this thread inside a role's namespace: sockets it creates stay there.
    bool inside(const QString &role, const std::function<void()> &work) const;

private:
    NetLab() = default;
    QString m_prefix;
    QStringList m_roles;
};
