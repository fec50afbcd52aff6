#pragma once

#include "FakeProgram.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The fake service executable as the configurator's jobs meet it: the discover job answers
// from a file per address (none: it fails as the real one does for a silent radio), and the
// import job keeps a copy of the document it was handed; the scan job runs what the test gives it.
class FakeService {
public:
    explicit FakeService(const FakeProgram &program);
    // Opens the gate even for a run not yet waiting at it, so a test that fails while
    // probes are held ends instead of hanging.
    ~FakeService();
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;

    // The radio's details on one line, as the discover job prints them.
    void answer(const QString &address, const QString &details) const;
    // From now on the import job prints the output and fails.
    void failImports(const QString &output) const;
    // From now on the import job takes this long before it copies the document.
    void slowImports(int seconds) const;

    // The scan job's behaviour, bash run with "$@" its arguments; it may hold at `gate scan`.
    // Without one it prints nothing and ends.
    void scanRuns(const QString &bash) const;
    // The process of the last scan run, once it has started.
    qint64 scanProcessId() const;

    // From now on every discover run waits at a gate until the test releases it.
    void holdProbes() const;
    bool probeHeld() const;
    void releaseProbes() const;

    QList<QStringList> calls() const { return m_program.calls(); }
    // The runs of one job, told apart by the option that names it.
    QList<QStringList> runs(const QString &job) const;
    QStringList probedAddresses() const;
    QByteArray imported() const;

private:
    const FakeProgram &m_program;
};
