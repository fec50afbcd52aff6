#pragma once

#include <QString>
#include <QStringList>

// A stand-in for a program the configurator runs: a bash script whose
// behaviour is a snippet the test writes. Each run appends its arguments to a
// log; a snippet may call `gate NAME` to hold until the test opens the gate.
class FakeProgram {
public:
    explicit FakeProgram(QString path);
    ~FakeProgram(); // opens every gate, so no run outlives the test

    const QString &path() const { return m_path; }

    // The bash code run for every call, with "$@" the arguments.
    void setBehaviour(const QString &bash) const;
    // Shorthand: print the text as it is (no added newline) and exit with the status.
    void respond(const QString &output, int status = 0) const;

    // The arguments of every run so far, in order.
    QList<QStringList> calls() const;

    // Whether a run is held at the gate, and letting it (and later runs) go.
    bool waitingAt(const QString &gate) const;
    void open(const QString &gate) const;

private:
    QString m_path;
};

// Quotes a text for a bash snippet.
QString shellQuoted(const QString &text);
