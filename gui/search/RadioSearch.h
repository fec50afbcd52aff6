#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

// One run of the service executable's scan job, read as it goes: the window stays free while it
// runs, and ending it (Cancel, Quit, the object going away) kills the job at once.
class RadioSearch : public QObject {
    Q_OBJECT
public:
    explicit RadioSearch(QString executable, QObject *parent = nullptr);
    ~RadioSearch() override;

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    const QList<platform::JsonObject> &found() const { return m_found; }
    qint64 processId() const { return m_process.processId(); }

public slots:
    // The range is checked before: the job refuses it all the same if it must.
    void start(const QString &range, bool allowPublic);
    void cancel();

signals:
    void progressed(int tried, int total);
    void radioFound(const platform::JsonObject &radio);
    // The job went through the range; found() holds what answered.
    void finished();
    // The job could not search: its own one line, or why it did not run to its end.
    void failed(const QString &message);

private:
    void readLines();
    void readLine(const QByteArray &line);
    void ended(int exitCode, QProcess::ExitStatus status);

    const QString m_executable;
    QProcess m_process;
    QByteArray m_pending; // the start of a line not yet ended
    QList<platform::JsonObject> m_found;
    QString m_lastMessage; // the last line that was not one of the job's JSON lines
    bool m_done = false;
};
