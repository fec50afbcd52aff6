#include "FakeProgram.h"

#include "FixtureData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char script[] = R"(#!/bin/bash
here="$0"
gate() {
  : > "$here.waiting-$1"
  while [ ! -e "$here.open-$1" ]; do sleep 0.01; done
}
{ for a in "$@"; do printf '%s\x1f' "$a"; done; printf '\n'; } >> "$here.calls"
source "$here.behaviour"
)";

} // namespace

FakeProgram::FakeProgram(QString path)
    : m_path(std::move(path))
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    writeFile(m_path, script);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setBehaviour(QStringLiteral("exit 0"));
}

FakeProgram::~FakeProgram()
{
    const QFileInfo info(m_path);
    const QStringList waiting = info.dir().entryList({ info.fileName() + QStringLiteral(".waiting-*") });
    for (const QString &name : waiting)
        open(name.mid(name.indexOf(QStringLiteral(".waiting-")) + 9));
}

void FakeProgram::setBehaviour(const QString &bash) const
{
    writeFile(m_path + QStringLiteral(".behaviour"), bash.toUtf8() + '\n');
}

void FakeProgram::respond(const QString &output, int status) const
{
    setBehaviour(QStringLiteral("printf '%s' %1\nexit %2").arg(shellQuoted(output)).arg(status));
}

QList<QStringList> FakeProgram::calls() const
{
    QFile file(m_path + QStringLiteral(".calls"));
    QList<QStringList> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast(); // the piece after the last newline
    for (const QByteArray &line : lines) {
        QStringList arguments = QString::fromUtf8(line).split(QChar(0x1f));
        arguments.removeLast(); // every argument ends with the separator
        result.append(arguments);
    }
    return result;
}

bool FakeProgram::waitingAt(const QString &gate) const
{
    return QFileInfo::exists(m_path + QStringLiteral(".waiting-") + gate);
}

void FakeProgram::open(const QString &gate) const
{
    writeFile(m_path + QStringLiteral(".open-") + gate, {});
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
